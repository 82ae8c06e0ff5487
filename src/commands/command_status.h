#pragma once

namespace vx::commands {

// Public status codes the command layer returns directly.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusNullPointer = -1;
inline constexpr int kStatusInvalidArgument = -3;
inline constexpr int kStatusNotOpen = -5;               // no link open to the pad
inline constexpr int kStatusNoSuchPad = -8;             // no descriptor with that index
inline constexpr int kStatusCaptureRunning = -12;       // a signature capture is running
inline constexpr int kStatusOutOfMemory = -18;
inline constexpr int kStatusSystemResource = -19;
inline constexpr int kStatusProtocol = -20;             // exchange with the pad failed
inline constexpr int kStatusPadGone = -22;              // the pad had to be reset / cut off
inline constexpr int kStatusBadDisplay = -23;           // no such display memory
inline constexpr int kStatusNotSupported = -25;         // the pad refused the function
inline constexpr int kStatusStoreFailed = -26;          // the pad could not read or write its store
inline constexpr int kStatusNoKey = -28;                // no key or certificate on the pad
inline constexpr int kStatusContentSigning = -33;       // the pad is in content-signing mode
inline constexpr int kStatusCannotStoreImage = -35;     // the pad cannot store images
inline constexpr int kStatusWindowOverlap = -14;        // a signature window meets a hotspot
inline constexpr int kStatusNoWindow = -15;             // no (such) active signature window
inline constexpr int kStatusNotReading = -17;           // no signature capture is running
inline constexpr int kStatusDataLost = -32;             // captured data did not arrive complete
inline constexpr int kStatusPenScrolling = -39;         // pen scrolling is on
inline constexpr int kStatusKeypadHotspot = -45;        // pad-handled (keypad) hotspots are defined

// Pad cryptography (certificate chains, buffers of the encrypted block).
inline constexpr int kStatusBufferSize = -29;           // the buffer has not the expected size
inline constexpr int kStatusUntrustedChain = -44;       // the certificate chain ends in no trusted root
inline constexpr int kStatusCertNotTimeValid = -46;
inline constexpr int kStatusCertRevoked = -47;
inline constexpr int kStatusCertBadSignature = -48;

// The link layer's "no such pad / not available" code, also used for pads
// that have no form of a command.
inline constexpr int kStatusNotPresent = -1024;

}  // namespace vx::commands
