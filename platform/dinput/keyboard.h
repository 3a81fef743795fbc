// The system keyboard (GUID_SysKeyboard): SDL's keyboard state as the
// 256-byte DIK array, or the script of the WINGFALL_KEYS switch.
#pragma once

#include <optional>

#include "dinput/device.h"
#include "dinput/keyscript.h"

namespace platform::dinput {

// The keyboard as EnumDevices and GetDeviceInfo describe it.
DIDEVICEINSTANCEA KeyboardInstance();

class Keyboard final : public Device {
 public:
  Keyboard();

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
  bool AllowsExclusiveBackground() const override { return false; }

 private:
  bool formatSet_ = false;
  // Set while the WINGFALL_KEYS switch names a script.
  std::optional<KeyScript> script_;
};

}  // namespace platform::dinput
