// Game controllers over SDL's joystick API. The axes are offered in SDL's
// order as X, Y, Z, X rotation, Y rotation, Z rotation and two sliders, then
// the buttons (up to 128) and the hats as POVs (up to 4).
#pragma once

#include <SDL_joystick.h>

#include <cstddef>
#include <vector>

#include "dinput/device.h"

namespace platform::dinput {

// The instance GUID DirectInput hands out for an SDL joystick.
GUID JoystickInstanceGuid(SDL_JoystickID id);
// The description of SDL's device `index`; false when there is none.
bool JoystickInstance(int index, DIDEVICEINSTANCEA* out);
// SDL's device index for an instance GUID (or, failing that, the first
// device of a product GUID); -1 when none is attached.
int JoystickIndexOf(REFGUID guid);

class Joystick final : public Device {
 public:
  // Opens SDL's device `index`; null when it cannot be opened.
  static Joystick* Open(int index);
  ~Joystick() override;

  HRESULT GetCapabilities(LPDIDEVCAPS lpDIDevCaps) override;
  HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA lpCallback, LPVOID pvRef, DWORD dwFlags) override;
  HRESULT GetProperty(REFGUID rguidProp, LPDIPROPHEADER pdiph) override;
  HRESULT SetProperty(REFGUID rguidProp, LPCDIPROPHEADER pdiph) override;
  HRESULT GetDeviceState(DWORD cbData, LPVOID lpvData) override;
  HRESULT SetDataFormat(LPCDIDATAFORMAT lpdf) override;
  HRESULT GetObjectInfo(LPDIDEVICEOBJECTINSTANCEA pdidoi, DWORD dwObj, DWORD dwHow) override;
  HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA pdidi) override;
  HRESULT Poll() override;

 protected:
  HRESULT CanAcquire() override;
  void OnCooperativeLevel(DWORD dwFlags) override;

 private:
  enum class Kind { Axis, Button, Pov };
  struct Object {
    Kind kind;
    int sdl;       // SDL's axis, button or hat number
    GUID guid;     // GUID_XAxis ... GUID_Button, GUID_POV
    DWORD type;    // DIDFT_* with the instance number
    DWORD native;  // offset in the device's own layout (that of DIJOYSTATE2)
    char name[32];
    LONG min = 0;
    LONG max = 65535;
    DWORD deadZone = 0;
    DWORD saturation = 10000;
    LONG last = 0;  // the last value read, for relative mode
  };
  // Where an object's value goes in the data format set.
  struct Slot {
    std::size_t object;
    DWORD offset;
  };

  Joystick(SDL_Joystick* joystick, int index);
  bool Attached() const;
  // The object a property header or GetObjectInfo names; -1 for none.
  int Find(DWORD dwObj, DWORD dwHow) const;
  // The objects a property applies to: every axis for DIPH_DEVICE, else the
  // one named, which must be an axis.
  HRESULT AxesOf(LPCDIPROPHEADER pdiph, std::vector<Object*>* out);
  void Describe(const Object& o, LPDIDEVICEOBJECTINSTANCEA out) const;
  LONG AxisValue(Object& o);

  SDL_Joystick* joystick_;
  SDL_JoystickID id_;
  int index_;
  DIDEVICEINSTANCEA instance_{};
  std::vector<Object> objects_;
  std::vector<Slot> slots_;
  std::vector<DWORD> centredPovs_;  // POV entries of the format the device cannot fill
  DWORD dataSize_ = 0;
  bool formatSet_ = false;
  DWORD axisMode_ = DIPROPAXISMODE_ABS;
};

}  // namespace platform::dinput
