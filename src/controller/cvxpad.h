#pragma once
// CVXPad: the object behind the exported functions. One instance exists per
// process (created on first use, destroyed by VXControlExit); every exported
// call runs one of its operations with the library lock held.
//
// The class is organised by area; each area's operations live in their own
// source files (control.cpp, two_call.cpp, log_lines.cpp, ...).
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "controller/device/port_list.h"
#include "controller/events/pad_notifications.h"
#include "controller/events/timer_set.h"
#include "controller/hotspots/hotspot_list.h"
#include "controller/library_lock.h"
#include "controller/display/display_mirror.h"
#include "controller/log/controller_log.h"
#include "controller/pdf/pdf_state.h"
#include "controller/signature/point_transform.h"
#include "controller/signature/sign_store.h"
#include "controller/signature/signature_image.h"
#include "controller/standby/standby_stores.h"
#include "controller/status.h"
#include "controller/temp_data.h"
#include "sigdata/vx_bitmap.h"
#include "link/pad_desk.h"
#include "platform/bitmap_handle.h"
#include "platform/text/font_description.h"
#include "platform/thread.h"
#include "sigdata/container/aes_bio_data_helper.h"

namespace vx::controller {

class CVXPad {
 public:
  CVXPad();
  virtual ~CVXPad();
  CVXPad(const CVXPad&) = delete;
  CVXPad& operator=(const CVXPad&) = delete;

  // ---- Frame (cvxpad.cpp) --------------------------------------------------

  // Held by every exported call for its whole duration (recursive, like a
  // critical section, so an operation may call another on the same thread).
  // Released only while the application's callback runs.
  LibraryCriticalSection& LibraryLock() { return libraryLock_; }
  // Taken by the worker threads before the library lock.
  platform::CriticalSection& EventLock() { return eventLock_; }

  // The status of the most recent operation step (negative, or 0).
  int LastResult() const { return lastResult_; }

  // The result a getter keeps between its two calls (standby id, keypad
  // entries).
  int StoredResult() const { return storedResult_; }
  void SetStoredResult(int value) { storedResult_ = value; }

  // The name SignData records as the producing software.
  const std::u16string& SoftwareName() const { return softwareName_; }
  // The application name of VXControlSetAppName.
  const std::u16string& AppName() const { return appName_; }

  // Controllers alive now, and built since the process started.
  static int LiveControllers();
  static uint64_t ControllersCreated();

  // ---- Retained results (two_call.cpp) --------------------------------------

  enum class CopyOut {
    kStrict,      // a buffer that is too small gets -3 and the data is kept
    kTruncating,  // a buffer that is too small gets the first bytes
  };
  // Fills an empty slot with the getter's result; returns its status.
  using SlotProducer = std::function<int(TempSlot&)>;

  // The two-call contract of the getter `getter` (its name in the retained
  // result list): with a NULL buffer runs `produce` unless the slot is full
  // and reports the size; with a buffer copies the retained result out.
  // Returns the public status.
  int RunTwoCallGetter(std::string_view getter, void* buffer, int* size, CopyOut mode,
                       const SlotProducer& produce);
  // Copies a full slot into the caller's buffer and empties it.
  int CopyTempData(TempSlot* slot, void* buffer, int* size, CopyOut mode);
  // The retained-result store; null until the derived constructor built it.
  TempData* Temp() { return tempData_.get(); }

  // ---- Control (control.cpp, log_directory.cpp) ---------------------------

  void ControlSetAppName(const char16_t* name);
  // Chooses the log directory (path may hold one %VARIABLE% reference) and
  // switches the logs on or off: flags bit 0 this log, bit 1 the command
  // layer log, bit 2 the virtual channel log.
  int ControlSetLogDirectory(const char16_t* path, int flags);
  int ControlGetVersion(char16_t* buffer);
  // Fills `slot` with the message of `errorId` (0: the last result).
  int ControlGetErrorString(TempSlot& slot, int errorId);

  // ---- Configuration (configuration.cpp) -----------------------------------
  // Read once when the controller is built; there is no reload.

  // Runs the configuration step: reads the registry and VXPad.ini, passes
  // the command layer's settings on and switches logging on or off.
  void ReadWriteConfiguration();
  int ForceVC() const { return forceVC_; }              // 0 or 1
  int BacklightMode() const { return backlightMode_; }  // 0..3
  int DisplayRotation() const { return displayRotation_; }  // 0 or 180

  // ---- Logging (log_lines.cpp) ----------------------------------------------
  // Every operation opens with LogBegin and ends with LogReturn (or uses a
  // LogScope, which does both); lines written in between are indented one
  // level deeper.

  void LogBegin(std::string_view name, std::string_view text = "begins");
  void LogBegin(std::string_view name, std::string_view text, int value);
  void LogBegin(std::string_view name, std::string_view text, std::u16string_view value);
  // Writes `status` and records it as the last result; returns the public
  // status the caller receives. With depthChange 0 it writes a value line.
  int LogReturn(int status, std::string_view name, std::string_view text = "returns",
                int depthChange = -1);
  // A line with a text value (paths, serial numbers, version strings).
  void LogValue(std::string_view name, std::string_view text, std::u16string_view value,
                int depthChange = 0);
  void LogValue(std::string_view name, std::string_view text, std::string_view value,
                int depthChange = 0);
  // A line without value.
  void LogText(std::string_view name, std::string_view text);

  ControllerLog& Log() { return log_; }

  // ---- Device management (device_*.cpp) ------------------------------------
  // The ports searched, the pad list, the one pad this controller has open
  // and what it can do.

  int DeviceSetComPort(const char16_t* portList);
  int DeviceGetCount();
  int DeviceGetCapabilities(int index);
  int DeviceGetInfo(char16_t* serial, int* type, int index);
  int DeviceGetVersion(char16_t* version, int index);
  int DeviceGetComPort(int index);
  // 0, the process id of another process holding the pad, or -4 (id unknown).
  int DeviceGetHolder(int index);
  int DeviceGetConnectionType(int index);
  int DeviceGetIPAddress(char16_t* address, int index);
  int DeviceOpen(int index, int eraseDisplay);
  int DeviceClose(int index);
  int DeviceSetLed(int colour);
  int DeviceGetLedDefaultFlag();
  void DeviceSetLedDefaultFlag(int flag);
  int DeviceStartService(int type);
  int DeviceGetNFCMode(int index);
  int DeviceSetNFCMode(int mode, int index);
  int DeviceDisableFeature(const char16_t* feature);
  int DeviceSetPassword(const char16_t* code, const char16_t* oldPassword, const char16_t* newPassword);

  // The pad at `index` went away (pad event thread) or a command found it
  // gone (notify false: no event 0).
  int OnDisconnect(int index, bool notify);
  // Runs the disconnection handler without notification when the open pad's
  // link was lost (hang-up, removal, a pad reset inside a drawing call); the
  // pad event thread reports the loss itself. Called around every outermost
  // exported call, so that the call that met the loss and every later one
  // see -22, and closing, counting and opening work again. True when it let
  // go of the pad now.
  bool LetGoOfLostPad();
  // A pad is open and its link was lost (or its descriptor is gone).
  bool OpenPadLost() const;
  // 0 when a pad with that index is listed (searching again if needed),
  // kCtlBadIndex, or kCtlDisconnected when the search failed.
  int CheckDeviceIndex(int index);

  // Model families of the open pad; false (last result -105 or -122)
  // without one.
  bool IsPadVaren();
  bool IsPadQuil();
  bool IsPadMorva1();
  bool IsPadMorva2();
  bool IsPadTrell();
  bool IsPadFaxon();
  bool IsPadBryla();

  // State other areas test.
  bool IsOpen() const { return openRecord_ != nullptr; }
  // 0 with an open pad, else kCtlDisconnected after the pad went away or
  // kCtlNotOpen.
  int CheckOpen() const { return openRecord_ ? 0 : (disconnected_ ? kCtlDisconnected : kCtlNotOpen); }
  const PadInfo* OpenRecord() const { return openRecord_; }
  int OpenIndex() const { return openIndex_; }
  // All bits set while no pad is open, so that capability checks pass.
  int Capabilities() const { return capabilities_; }
  bool HasCapability(int bits) const { return (capabilities_ & bits) == bits; }
  int LedState() const { return ledState_; }
  void SetLedState(int colour) { ledState_ = colour; }
  bool LedDefaultFlag() const { return ledDefaultFlag_ == 1; }
  int DisplayMemoryCount() const { return displayMemories_; }
  int FullStoreCount() const { return fullStores_; }
  int DisplayStoreCount() const { return displayStores_; }
  const PortSettings& Ports() const { return ports_; }
  // Pads in the process-wide pad list.
  static int ListedPadCount();

  // ---- Events and callbacks (callback.cpp, event_threads.cpp) -------------
  // Two worker threads turn pad signals and timer expiries into handler
  // runs: each takes the event lock, then the library lock. The handlers
  // raise events, which reach the application through its callback.

  using EventCallback = void (*)(int eventId, void* data, int dataSize, void* context);
  // Replaces the callback and its context (NULL callback: no calls).
  void ControlSetCallback(EventCallback callback, void* context);

  // Raising an event: logs under the event's name and calls the callback
  // with the library lock released, so that it may call exported functions.
  // Inside an EventBatch (every exported call and worker-thread handler) the
  // event waits until the batch ends, so the callback never runs in the
  // middle of an operation.
  void DeviceDisconnected(int padIndex);                // event 0
  void SensorHotSpotPressed(int hotspotId);             // event 1
  void SensorTimeoutOccured(int count);                 // event 2
  void DisplayScrollPosChanged(int x, int y);           // event 3
  // Event 4; the values are rounded to the nearest integer.
  void SignatureDataReceived(double x, double y, double pressure, double time);

  // Makes the notification handles fit the current pad list and starts the
  // pad event thread: 0 or kCtlResource (also kept as the last result).
  int PreparePadEvents();
  // The handle the command layer sets for `kind` on pad `padIndex`, or null.
  platform::Event* PadEvent(int padIndex, PadSignal kind) const { return padEvents_.Handle(padIndex, kind); }
  // One signal taken by the pad event thread: locks, then the kind's handler.
  void ServePadSignal(int padIndex, PadSignal kind);

  // The six timers and the timer thread, made together on first use: 0 or
  // kCtlResource.
  int CreateTimers();
  // Starts timer `id` at once with the period given (timers made first).
  int StartTimer(int id, uint32_t periodMs);
  void StopTimer(int id);
  // One timer expiry taken by the timer thread: locks, then its handler.
  void ServeTimer(int id);

  // Handlers of the worker threads (both locks held). The pad-event ones get
  // the index of the pad that signalled.
  void OnHotSpot(int padIndex);
  void OnKeypadHotSpot(int padIndex);
  void OnPenScroll(int padIndex);
  // Takes the new pen samples: the batch value (points received minus
  // rejected samples) or a controller code.
  int OnSign(int padIndex);
  void OnSensorTimeout();   // timer 0
  void OnScroll(int timerId);  // timers 1..4
  // ---- Display targets and the display mirror (display_targets.cpp) --------
  // The mirror of the open pad's display memories and stores exists from the
  // display step of opening to closing (null otherwise).

  int DisplaySetTarget(int target);
  int DisplayGetWidth();
  int DisplayGetHeight();
  double DisplayGetResolution();
  // Dots per inch from the display's physical size (the mean of both axes),
  // 0 when the pad reports no physical size or no display is mirrored.
  double DisplayDotsPerInch() const;
  int DisplayGetTargetWidth();
  int DisplayGetTargetHeight();
  // The rectangles of `image` that hold content (page uploads).
  int SegmentBitmap(const commands::BITMAP* image, std::vector<platform::Rect>* rects);

  // Slots of the pad interface the display areas share: the shown memory
  // (slot 0), re-creating the host-only target (11), store modes (12, 13).
  int ShownDisplayBuffer();
  int RecreateHostOnlyTarget();
  int SetStoreMode(int store, int mode);
  int GetStoreMode(int store, int* mode);

  // The display step of opening a pad: the target table and the bitmaps for
  // the pad's memory and store counts (0, kCtlOutOfMemory, kCtlResource).
  int OpenDisplay(int padIndex, const PadInfo& info, int displays, int fullStores, int displayStores);
  void CloseDisplay();
  // Opening, after the mirror is built: reads which memories the pad draws
  // into and shows; with eraseDisplay == 1 shows the draw memory, all white.
  int DisplayAfterOpen(int eraseDisplay);
  // Puts what was drawn into a target other than the foreground on the
  // screen (a store is written to the pad first); the foreground becomes the
  // target.
  int CopyTargetToDisplay();
  // Closing, before the pad is let go: pictures drawn into a store target
  // are written to the pad, a target other than the foreground is left with
  // the display erased, and memory 0 is shown unscrolled.
  int DisplayBeforeClose();
  DisplayMirror* Display() { return display_.get(); }

  // ---- Signature capture and export (signature_*.cpp, sensor_*.cpp) --------

  // 1 while a signature is being captured, else 0.
  int SignatureGetState();
  SignState GetSignState() const { return signState_; }
  SecureState GetSecureState() const { return secureState_; }

  // The capture state machine (signature_capture.cpp). Results are
  // controller codes; Stop and Confirm return the point count.
  int SignatureStart();
  int SignatureStop();
  int SignatureConfirm();
  int SignatureRetry();
  // erase == 1 takes only the signature off the display; any other value
  // restores the display as it was before signing.
  int SignatureCancel(int erase);
  int EraseDisplayAfterSigning();
  int SignatureSetSecureMode(bool enable);
  // Drops the stored points; without reset they are counted as invalid.
  void DeleteSignatureData(bool resetPointsCount);

  // The signature window and the pad's sample rate (sensor_capture.cpp).
  int SensorSetSignRect(int left, int top, int width, int height, bool followScroll);
  int SensorClearSignRect();
  int SensorGetSampleRateMode();
  int SensorSetSampleRateMode(uint32_t mode);
  const platform::Rect& SignRect() const { return signRect_; }

  // Fills the exporters' parameter block from the open pad (sig_utils.cpp):
  // 0 or the status of the value that is out of range.
  int InitSigUtils();
  const sigdata::SignDataParams& SignParams() const { return signParams_; }
  // False when the pad reported samples lost at the last stop; signing the
  // signature's data is refused then.
  bool SignatureDataComplete() const { return dataComplete_; }
  // The content-signing state (0 none); capture moves it at start and stop.
  int ContentSigningState() const { return contentSigningState_; }
  // Renders the stored points into `stream` or the file `path`.
  int SaveSignatureImage(std::vector<uint8_t>* stream, const char16_t* path,
                         const SignatureImageRequest& request);
  // The signature's extent in display pixels; nOptions 1: relative to the
  // sign rectangle.
  int SignatureGetBounds(int* left, int* top, int* right, int* bottom, int options);
  int SignatureScaleToDisplay(int sensorValue);
  const SignStore& SignPoints() const { return signStore_; }

  // ---- Hotspots (sensor_hotspots.cpp) --------------------------------------
  // Touch areas registered with the pad; the id is the index in the list.

  // The hotspot id, or an error (-14 overlap, -94 outside the overlay of a
  // scrolled screen).
  int SensorAddHotSpot(int left, int top, int width, int height);
  int SensorClearHotSpots();
  int SensorSetHotspotMode(int mode, int id);

  // Keypad keys (sensor_keypad.cpp). A key's text is what it adds to an
  // entry; the entry is handed out by two calls (NULL buffer: its size in
  // bytes with the terminator, 0 when empty) and wiped once copied.
  int SensorAddKeypadHotSpot(int left, int top, int width, int height, const char16_t* text);
  int SensorGetKeypadEntries(char16_t* buffer, int* size, int maxEntries);
  int SensorClearKeypadEntries();

  // Pen scrolling (sensor_scroll.cpp): the part of the display memory the
  // pad may scroll over; -3 when the screen as it stands lies outside it.
  int SensorSetScrollArea(int left, int top, int width, int height);
  const HotspotList& Hotspots() const { return hotspots_; }

  // ---- Sensor timer (sensor_timer.cpp) ----------------------------------------
  // Times the signer out: -3 for negative limits, both 0, or options
  // outside 0..2; -19 when the timer cannot be made.
  int SensorStartTimer(int firstTimeout, int secondTimeout, int options);
  int SensorStopTimer();

  // ---- Display content (content/*.cpp) -------------------------------------
  // Fonts and text, images from handles, files, URLs and stores, the
  // overlay rectangle, scrolling, the display's properties, saving and
  // erasing what it shows. Everything drawn goes through the mirror's
  // DrawInCurrentTarget.

  int DisplaySetFont(const char16_t* name, int size, int options);
  int DisplaySetFontColor(uint32_t colour);
  int DisplaySetText(int x, int y, int alignment, const char16_t* text);
  int DisplaySetTextInRect(int left, int top, int width, int height, int alignment, const char16_t* text,
                           int options);
  int DisplaySetImage(int x, int y, const VXBitmapHandle* image);
  int DisplaySetImageFromFile(int x, int y, const char16_t* path);
  int DisplaySetImageFromStore(int storeId);
  int DisplaySetOverlayRect(int left, int top, int width, int height);
  int DisplaySetScrollPos(int x, int y);
  int DisplayGetScrollPos(int* x, int* y);
  int DisplaySetScrollSpeed(int speed);
  int DisplayGetScrollSpeed();
  int DisplaySetRotation(int value);
  int DisplayGetRotation();
  int DisplaySetBacklight(int mode);
  int DisplayConfigPen(int width, uint32_t colour);
  // The displayed content encoded as an image file into *stream or the file
  // `path` (file type 0..4, 11 as 1; option bits as CreateDisplayImage).
  int DisplaySaveImageAsStream(std::vector<uint8_t>* stream, int fileType, int options);
  int DisplaySaveImageAsFile(const char16_t* path, int fileType, int options);
  int DisplayErase();
  int DisplayEraseRect(int x, int y, int width, int height);

  // Composes what the display shows (or the current target, option bit 2)
  // into *image: rows top-down, 24 bpp on colour pads, 1 bpp in the pad's
  // bit sense (a set bit is black) on monochrome ones. This and the two
  // checks below return controller codes (internal steps).
  int CreateDisplayImage(int options, sigdata::VXBitmap* image);
  // -112 while a signature is captured; hotspot placement otherwise.
  int CheckScrolling(const platform::Rect& rect);
  // Erases on the pad what lies right of and below the draw buffer's changed
  // area up to (right, bottom), and widens that area.
  int CheckAndEraseArea(int right, int bottom);
  // Moves the shown memory to scroll position (x, y) on the pad.
  int ScrollDisplay(int x, int y);
  // Pixels per scroll tick and the tick interval in milliseconds.
  int ScrollStep() const { return scrollStep_; }
  int ScrollTick() const { return scrollTick_; }
  // The display rotation in force (0 or 180).
  int CurrentRotation() const { return rotation_.value_or(displayRotation_); }
  // Steps of opening and closing a pad: backlight per BacklightMode and the
  // default font; the backlight switched off when configured so.
  void ContentAfterOpen();
  void ContentBeforeClose();
  const std::optional<platform::FontDescription>& Font() const { return font_; }

  // ---- Standby picture, slideshow and store reservation (standby/*.cpp) ----
  // The pad shows its standby picture or slideshow when no application
  // drives it; stores are divided between applications by the owner table.

  // The hashes of the stores that make the standby content (32 upper-case
  // hexadecimal digits each), retained for the two calls; the result is
  // their number.
  int DisplayGetStandbyId(void* buffer, int* size);
  // A NULL image switches the standby content off (the Varen writes its
  // standby store again). durationMs > 0 also runs it as a one-slide show.
  int DisplaySetStandbyImage(const VXBitmapHandle* image, int durationMs);
  int DisplaySetStandbyImageFromFile(const char16_t* path, int durationMs);
  // Store numbers and durations (ms) as lists of decimal numbers, each
  // followed by a separator. The number of slides, or an error.
  int DisplayConfigSlideShowEx(const char16_t* slides, const char16_t* durations);
  int DisplayConfigSlideShow(const char16_t* slides, int durationMs);
  // Store `store` of the open pad: *state gets kStore* bits, `owner` (room
  // for kStoreOwnerChars, may be null) the owning application of the owner
  // table or an empty text; the result is the store's target number. Store
  // -1 gives the number of stores.
  static constexpr int kStoreFullSize = 1, kStoreProtected = 2, kStoreHoldsImage = 4, kStoreStandby = 8;
  static constexpr int kStoreOwnerChars = 256;
  int DisplayGetStoreInfo(int store, int* state, char16_t* owner);
  // The pad interface's store operations (controller codes).
  int ReserveStore(int type, int ignoreProtection);
  int GetLockState(int store, uint32_t* value);
  int SetLockState(int store, uint32_t value);
  int GetDeviceHash(int store, StoreHash* padHash, StoreHash* emptyHash);
  StandbyStores& Standby() { return standby_; }

  // ---- Biometric data of the signature (signature_biometric.cpp) -----------

  // The stored points as a SignData container of `format` (10: the points;
  // 11: the pad's own block through `helper`) into `out`. headerOverride,
  // when given, is a container header from offset 8 whose sensor values
  // replace the pad's for this container (no pad needed then for format 10).
  // Refused with -84 for format 10 while secure signing hides the points.
  int CreateSignData(std::vector<uint8_t>* out, uint32_t format, uint32_t options,
                     std::span<const uint8_t> headerOverride = {},
                     sigdata::IAesBioDataHelper* helper = nullptr);
  // The stored points as an ISO time-series record into `out`; options 0x1
  // adds the extended data with `customData` (`customCount` blocks).
  int SignatureGetIsoData(std::vector<uint8_t>* out, int options, std::span<const uint8_t> customData,
                          int customCount);

  // ---- PDF documents (pdf/pdf_display.cpp) ---------------------------------
  // A document loaded through the PDF component, its page sizes, the part of
  // a page shown and images laid over it, and a page put on the display. The
  // PDF state exists from the first load with a document until a load fails
  // or the controller ends.

  // size 0: `document` is a file name or http(s) URL (UTF-16); above 0: that
  // many bytes of PDF data. A NULL document unloads.
  int PDFLoad(const void* document, int size, const char16_t* password);
  int PDFGetPageCount();
  // unit nonzero: points; 0: display pixels. Errors as negative statuses.
  double PDFGetWidth(int page, int unit);
  double PDFGetHeight(int page, int unit);
  int PDFSelectRect(int page, double left, double top, double width, double height, int unit);
  // The image id, or an error.
  int PDFAddImage(int page, int x, int y, const VXBitmapHandle* image);
  int PDFAddImageFromFile(int page, int x, int y, const char16_t* path);
  int PDFRemoveImage(int page, int imageId);
  // Options bit 0: keep the page's rendering for the next call.
  int DisplaySetPDF(int x, int y, int page, double scale, int options);
  // The PDF state, or null.
  PdfState* Pdf() { return pdf_.get(); }

 protected:
  std::unique_ptr<TempData> tempData_;
  std::u16string softwareName_;
  // Names this component's log files ("VXPadLib-YYYYMMDD.log").
  std::string componentName_ = "Component name unknown";

 private:
  LibraryCriticalSection libraryLock_;
  platform::CriticalSection eventLock_;
  int lastResult_ = 0;
  int storedResult_ = 0;
  std::u16string appName_;
  ControllerLog log_;

  // Device management
  bool ModelPredicate(std::string_view name, bool (*test)(const PadInfo&));
  // Closes this controller's pad for the destructor.
  void CloseForExit();
  // Drops the open pad's record, index, capability word and mirror.
  void ForgetOpenPad();
  // The command layer's information record, from its start.
  const void* apiInfo_ = nullptr;
  PortSettings ports_;
  PadInfo* openRecord_ = nullptr;
  int openIndex_ = -1;
  int capabilities_ = -1;
  int disconnected_ = 0;
  int ledState_ = 1;
  int ledDefaultFlag_ = 1;
  int displayMemories_ = 0;
  int fullStores_ = 0;
  int displayStores_ = 0;

  // Signature capture
  SignState signState_ = SignState::kIdle;
  SecureState secureState_ = SecureState::kOff;
  SignStore signStore_;
  PointTransform transform_;
  platform::Rect signRect_;
  std::u16string signTimeText_;
  // The exporters' parameter block of the open pad.
  sigdata::SignDataParams signParams_;
  // The pad's rate in Hz; kSampleRateUnknown until asked.
  static constexpr uint32_t kSampleRateUnknown = 0xFFFFFFFF;
  uint32_t sampleRate_ = kSampleRateUnknown;
  int contentSigningState_ = 0;
  // Set when the pad's screen was copied into the keeping memory at start,
  // so that it can be put back after signing.
  bool screenKept_ = false;
  // Ink of a signature may still be on the pad's screen.
  bool inkOnPad_ = false;
  // Cleared when the pad reported lost samples at stop.
  bool dataComplete_ = true;
  // Timeout bookkeeping of the sensor timer: the limits in ms before and
  // after the pen touched, and what happens when one passes (0 event 2, 1
  // confirm after a touch and cancel without, 2 cancel).
  int timeoutFirst_ = 0;
  int timeoutSecond_ = 0;
  int timeoutOptions_ = 0;
  bool penTouched_ = false;
  uint32_t timeoutStartTick_ = 0;
  uint32_t lastDataTick_ = 0;
  bool haveDataTick_ = false;
  // Display size when capture started, and what the display and overlay
  // showed at stop (the image export draws them behind the signature).
  int startDisplayWidth_ = 0;
  int startDisplayHeight_ = 0;
  std::unique_ptr<sigdata::VXBitmap> stopDisplayImage_;
  std::unique_ptr<sigdata::VXBitmap> stopOverlayImage_;
  platform::Rect stopOverlayRect_;
  std::vector<HotspotRecord> hotspotsAtStop_;
  // Capture helpers (signature_capture.cpp).
  int CaptureGuard(bool touchesDisplay) const;
  int StopReadingOnPad(bool retryBusy);
  int EraseSignature();
  int RestoreScreen(const platform::Rect* area);
  void SetLed(int colour);
  void SaveImagesAtStop();
  void RestartTimeout();
  // The point count reported by stop, confirm and the sensor timer (scaled
  // to the pad's rate in hardware secure mode).
  int ReportedPointCount() const;
  void SetSignState(SignState state);
  // Points reported to the application, with the values hidden where the
  // secure state asks for it.
  void ReportPoint(const sigdata::SignPoint& point);
  // The background of an exported image for `options` (signature_background.cpp):
  // empty when none is asked for or none was saved; kCtlOutOfMemory when it
  // cannot be made.
  int SignatureBackground(int32_t options, std::optional<sigdata::VXBitmap>& background);
  // Called by device open and close (sig_utils.cpp).
  void ResetCaptureAtOpen();
  void ConfigureTransform();

  // Events and callbacks
  friend class EventBatch;
  struct PendingEvent {
    int id;
    std::string_view name;  // a literal of the raising operation
    std::array<int, 4> data;
    int count;
  };
  void RaiseEvent(int eventId, std::string_view name, const int* data, int count);
  // Logs the event and calls the callback with the library lock released.
  void CallApplication(const PendingEvent& event);
  // Raises what the batch that just ended held back.
  void RaisePendingEvents();
  std::vector<PendingEvent> pendingEvents_;
  int batchDepth_ = 0;  // changed only under the library lock
  EventCallback callback_ = nullptr;
  void* callbackContext_ = nullptr;
  PadNotifications padEvents_{[this](int pad, PadSignal kind) { ServePadSignal(pad, kind); }};
  TimerSet timers_{[this](int id) { ServeTimer(id); }};

  // Hotspots
  // Checks and registers a hotspot of `type` with the pad: its id or an error.
  int AddHotSpot(const platform::Rect& rect, int type);
  // Sends hotspot `id` to the pad as button `id`.
  int SendHotSpot(int id, const HotspotRecord& h);
  // The hotspot's rectangle as the pad sees it (turned with the display).
  platform::Rect HotspotRectOnPad(const HotspotRecord& h) const;
  int InvertHotSpot(const HotspotRecord& h);
  // Takes an inverted hotspot back to its normal look.
  void RestoreHotSpot(HotspotRecord& h);
  // One hotspot's state change reported by the pad.
  void HandleHotSpot(int id, int state);
  // Reads the last key presses from the pad into `entry`: 0 or an error.
  int CollectKeypadEntry(int maxEntries, std::u16string* entry);
  HotspotList hotspots_;
  // The scroll area last given to the pad (empty: none given since opening).
  platform::Rect scrollArea_;

  // Display targets: 0 with a mirror, else why there is none.
  int DisplayCheck() const;
  std::unique_ptr<DisplayMirror> display_;

  // Display content
  int ContentCheck(bool changesDisplay) const;
  int GetHBitmapFromFile(const char16_t* path, uint32_t background, platform::UniqueBitmapHandle* bitmap);
  int CreateTempFileFromUrl(const char16_t* url, std::string* tempFile);
  // Draws a bitmap prepared for the pad (rows top-down, pad bit sense).
  int DrawPrepared(int x, int y, sigdata::VXBitmap& image);
  // A bitmap handle's picture made ready for the pad (rows top-down, the
  // pad's bit sense); logs under `name`.
  int PrepareHandleImage(std::string_view name, const VXBitmapHandle* image, sigdata::VXBitmap* picture);
  int EraseBufferArea(int buffer, platform::Rect rect);
  std::optional<platform::FontDescription> font_;
  uint32_t fontColour_ = 0;
  std::optional<uint32_t> backlightSent_;
  std::optional<int> rotation_;
  int scrollStep_ = 2;
  int scrollTick_ = 20;

  // Standby picture and slideshow
  // The standby id text of the open pad (controller code or the count).
  int StandbyIdText(std::string* text);
  StandbyStores standby_;

  // PDF documents
  // Builds the PDF state if there is none: 0, or the status when it cannot
  // be had (no component: the state is dropped again).
  int EnsurePdfState(std::string_view name);
  // A page's width or height in `unit` (as PDFGetWidth): 0 or a status.
  int PdfPageSize(int page, int unit, bool width, double* value);
  double PdfDimension(std::string_view name, int page, int unit, bool width);
  std::unique_ptr<PdfState> pdf_;

  // Configuration
  int forceVC_ = 0;
  int backlightMode_ = 0;
  int displayRotation_ = 0;
};

// Collect, then raise: while a batch is open (an exported call or a worker
// thread's handler, with the library lock held) events are queued, and the
// outermost batch raises them when it ends. By then the operation has
// finished with the controller's state, so a callback that closes the pad or
// calls anything else finds no half-done operation under it.
class EventBatch {
 public:
  explicit EventBatch(CVXPad& pad) : pad_(pad) { ++pad_.batchDepth_; }
  ~EventBatch();
  EventBatch(const EventBatch&) = delete;
  EventBatch& operator=(const EventBatch&) = delete;

 private:
  CVXPad& pad_;
};

// Logs "begins" on construction and, unless Return was called, a "returns"
// line with -119 when the scope is left early (an exception on its way to
// the C boundary), so the nesting in the log stays right.
class LogScope {
 public:
  LogScope(CVXPad& pad, std::string_view name) : pad_(pad), name_(name) { pad.LogBegin(name); }
  template <typename Value>
  LogScope(CVXPad& pad, std::string_view name, std::string_view text, const Value& value)
      : pad_(pad), name_(name) {
    pad.LogBegin(name, text, value);
  }
  LogScope(const LogScope&) = delete;
  LogScope& operator=(const LogScope&) = delete;
  ~LogScope();

  // Writes the "returns" line; returns the public status for the caller.
  int Return(int status, std::string_view text = "returns");
  std::string_view Name() const { return name_; }

 private:
  CVXPad& pad_;
  std::string_view name_;
  bool returned_ = false;
};

}  // namespace vx::controller
