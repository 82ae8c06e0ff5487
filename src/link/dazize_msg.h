#pragma once
#include <cstdint>

// One pad message as the link layer queues it: a length and up to 64 bytes.
// Byte 0 is the type; its high nibble is the message class.
struct DAZIZEMSG {
  int32_t len;      // number of valid bytes in msg
  uint8_t msg[64];
};
static_assert(sizeof(DAZIZEMSG) == 68, "DAZIZEMSG is 68 bytes");

inline constexpr int DAZIZEMSG_TYP = 0;      // index of the type byte
inline constexpr uint8_t NT_TYPMASKE = 0xF0;  // class = type & NT_TYPMASKE

// Message types the link layer interprets.
inline constexpr uint8_t NT_PARAMLESEN = 0x00;      // to pad: read parameter msg[1]
inline constexpr uint8_t NT_PARAMSCHREIBEN = 0x10;  // to pad: write parameter msg[1], msg[2] = n, value
inline constexpr uint8_t NT_PARAMANTWORT = 0x20;    // from pad: parameter answer (class)
inline constexpr uint8_t NT_SCROLLPOS = 0x30;       // from pad: scroll x, scroll y
inline constexpr uint8_t NT_TASTENFELD = 0x31;      // from pad: keypad report
inline constexpr uint8_t NT_SIGNIERDATEN = 0x40;    // from pad: pen points inside a signing window (class)
inline constexpr uint8_t NT_TOUCHDATEN = 0x50;      // from pad: pen points outside signing (class)
inline constexpr uint8_t NT_ERGEBNIS = 0x90;        // from pad: command result (class); 0x90 = acknowledgement
inline constexpr uint8_t NT_DURCHREICHEN = 0xF8;    // both: pass-through command and its reply

// Results the link layer itself acts on.
inline constexpr uint8_t NT_ERGEBNIS_START = 0x92;     // capture starts
inline constexpr uint8_t NT_ERGEBNIS_STOP = 0x93;      // capture ends
inline constexpr uint8_t NT_ERGEBNIS_SLOTRESET = 0x99; // one capture slot reset, msg[1] = slot

inline constexpr int kMaxParamValue = 60;     // value bytes in one NT_PARAMSCHREIBEN
inline constexpr int kParamReplyBytes = 59;   // length byte + value bytes a parameter read delivers
