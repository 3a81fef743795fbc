// The predefined data formats. Every entry is optional, so a device fills
// what it has and leaves the rest at zero (POVs centred).
#include <dinput.h>

#include <array>
#include <cstddef>

namespace {

constexpr DWORD kAnyAxis = DIDFT_AXIS | DIDFT_ANYINSTANCE | DIDFT_OPTIONAL;
constexpr DWORD kAnyPov = DIDFT_POV | DIDFT_ANYINSTANCE | DIDFT_OPTIONAL;
constexpr DWORD kAnyButton = DIDFT_BUTTON | DIDFT_ANYINSTANCE | DIDFT_OPTIONAL;

constexpr std::array<DIOBJECTDATAFORMAT, 256> KeyboardObjects() {
  std::array<DIOBJECTDATAFORMAT, 256> o{};
  for (DWORD i = 0; i < 256; ++i) {
    o[i] = {&GUID_Key, i, DIDFT_BUTTON | static_cast<DWORD>(DIDFT_MAKEINSTANCE(i)) | DIDFT_OPTIONAL, 0};
  }
  return o;
}

constexpr const GUID* kAxes[] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,  &GUID_RxAxis,
                                 &GUID_RyAxis, &GUID_RzAxis, &GUID_Slider, &GUID_Slider};

// Six axes and two sliders at `base`, each a LONG, with the given aspect.
template <std::size_t N>
constexpr void PutAxes(std::array<DIOBJECTDATAFORMAT, N>& o, std::size_t& n, DWORD base, DWORD aspect) {
  for (DWORD i = 0; i < 8; ++i) o[n++] = {kAxes[i], base + i * 4, kAnyAxis, aspect};
}

template <std::size_t N>
constexpr std::array<DIOBJECTDATAFORMAT, N> JoystickObjects(DWORD buttons) {
  std::array<DIOBJECTDATAFORMAT, N> o{};
  std::size_t n = 0;
  PutAxes(o, n, DIJOFS_X, DIDOI_ASPECTPOSITION);
  for (DWORD i = 0; i < 4; ++i) o[n++] = {&GUID_POV, static_cast<DWORD>(DIJOFS_POV(i)), kAnyPov, 0};
  for (DWORD i = 0; i < buttons; ++i) o[n++] = {nullptr, static_cast<DWORD>(DIJOFS_BUTTON(i)), kAnyButton, 0};
  if (n < N) {
    PutAxes(o, n, offsetof(DIJOYSTATE2, lVX), DIDOI_ASPECTVELOCITY);
    PutAxes(o, n, offsetof(DIJOYSTATE2, lAX), DIDOI_ASPECTACCEL);
    PutAxes(o, n, offsetof(DIJOYSTATE2, lFX), DIDOI_ASPECTFORCE);
  }
  return o;
}

// Constant-initialised, so that the formats hold from the first moment.
constinit std::array<DIOBJECTDATAFORMAT, 256> g_keyboardObjects = KeyboardObjects();
constinit std::array<DIOBJECTDATAFORMAT, 44> g_joystickObjects = JoystickObjects<44>(32);
constinit std::array<DIOBJECTDATAFORMAT, 164> g_joystick2Objects = JoystickObjects<164>(128);

}  // namespace

constinit const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT),
                                               sizeof(DIOBJECTDATAFORMAT),
                                               DIDF_RELAXIS,
                                               256,
                                               static_cast<DWORD>(g_keyboardObjects.size()),
                                               g_keyboardObjects.data()};
constinit const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT),
                                               sizeof(DIOBJECTDATAFORMAT),
                                               DIDF_ABSAXIS,
                                               sizeof(DIJOYSTATE),
                                               static_cast<DWORD>(g_joystickObjects.size()),
                                               g_joystickObjects.data()};
constinit const DIDATAFORMAT c_dfDIJoystick2 = {sizeof(DIDATAFORMAT),
                                                sizeof(DIOBJECTDATAFORMAT),
                                                DIDF_ABSAXIS,
                                                sizeof(DIJOYSTATE2),
                                                static_cast<DWORD>(g_joystick2Objects.size()),
                                                g_joystick2Objects.data()};
