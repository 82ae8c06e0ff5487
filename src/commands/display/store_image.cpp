/*
 * Stores an image on an open pad, or only clears a store when there is no image. APIStoreImage
 * checks the store and the image, then sets the image's position by pad family. An image that
 * crosses a memory bank is handed to StorePieces, which calls APIStoreImage again for each piece.
 * Otherwise Encode builds the data and the function sends a header message, then the data through
 * SendImageData, then waits for a confirmation. A hash is written last when one is given.
 * g_rsaKeyInfo holds the key-length query that KeyBlocksStoring uses, and SetRsaKeyInfoQuery can
 * replace it.
 */
#include <atomic>
#include <cstring>
#include <vector>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/crypto/crypto_commands.h"
#include "commands/display/bank_split.h"
#include "commands/display/display_commands.h"
#include "commands/display/display_models.h"
#include "commands/display/image_transfer.h"
#include "commands/image/check_bitmap_valid.h"
#include "commands/image/compress_morva.h"
#include "commands/image/convert_1bpp_aligned.h"
#include "commands/image/convert_bitmap.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "core/config_record.h"
#include "link/pad_comm.h"

namespace vx::commands {
namespace {

constexpr std::string_view kName = "APIStoreImage";
// Reply timeout for the header message, passed to PadCommPutBefehl where WriteHash passes
// CommandWait(pad).
constexpr uint32_t kHeaderWait = 20000;
constexpr uint8_t kHashParam = 61;  // old Varen firmware keeps the store hash in a parameter

// The pad's encryption key length (function 17 of the pad cryptography).
int PadKeyInfo(int padIndex, uint32_t* firstWord) {
  std::vector<uint8_t> out;
  RsaCall call;
  call.out = &out;
  // The first four reply bytes form a little-endian word: bytes 00 08 00 00 give 2048. A shorter
  // reply leaves *firstWord as the caller set it.
  const int status = APIRSAEncrypt(padIndex, rsafn::kEncryptionKeyLength, &call);
  if (status == kStatusOk && out.size() >= 4)
    *firstWord = out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
  return status;
}

// Atomic so that SetRsaKeyInfoQuery can swap the function pointer while KeyBlocksStoring reads it.
std::atomic<RsaKeyInfoQuery> g_rsaKeyInfo{&PadKeyInfo};

// Old Varen firmware that holds an RSA key has no room left for an image.
bool KeyBlocksStoring(int padIndex) {
  const RsaKeyInfoQuery query = g_rsaKeyInfo.load();
  uint32_t firstWord = 0;
  // A null query counts as "no key". Any other status still blocks, as long as the word is exactly
  // 1024 or 2048.
  const int status = query != nullptr ? query(padIndex, &firstWord) : kStatusNoKey;
  return status != kStatusNoKey && (firstWord == 1024 || firstWord == 2048);
}

int Encode(const PadDesk* pad, const BITMAP* image, PadImage& out) {
  if (image == nullptr) return kStatusOk;  // type 1: no data, only the clear
  // x is 0 because APIStoreImage always places these pads' images at the origin.
  if (IsVaren(pad) || IsQuil(pad)) return Convert1bppaligned(out, *image, 0);
  int status = CompressMorva(out, *image, kCompressNormal);
  if (status != kStatusOk) return status;
  // Some Morva pads need short runs in large or slow (early firmware, network) transfers.
  const uint32_t model = pad->info.modelnumber;
  // Re-encode with short runs when the first result is large enough. Model 12 needs 16385 bytes or
  // more. Model 11 needs 63 bytes or more, redcompflag 1, and either firmware older than 1.26 or a
  // nonzero first IP address byte.
  const bool again =
      (model == 12 && out.length() >= 16385) ||
      (model == 11 && out.length() >= 63 && vx::core::CurrentConfig().redcompflag == 1 &&
       (!FwAtLeast(pad, 1, 26) || pad->info.ipaddress[0] != 0));
  if (!again) return kStatusOk;
  // Empty the output so the second pass starts from a fresh PadImage.
  out = PadImage{};
  return CompressMorva(out, *image, kCompressShortRuns);
}

// Stores an image that crosses a memory bank in pieces (see SplitAtBanks):
// the first piece takes the caller's clear flag and hash, the last row's
// pieces are drawn over it.
int StorePieces(int padIndex, uint32_t store, int32_t clear, const BITMAP& bmp, const uint8_t* hash,
                const std::vector<BankPiece>& pieces) {
  // More than two pieces means the last row itself is split; piece 0 is always the rows above it.
  const bool rowCut = pieces.size() > 2;
  BITMAP lastRow = bmp;
  lastRow.bmHeight = 1;
  lastRow.bmBits = static_cast<uint8_t*>(bmp.bmBits) + static_cast<size_t>(bmp.bmHeight - 1) * bmp.bmWidthBytes;
  std::vector<uint8_t> wideRow;
  if (rowCut && bmp.bmBitsPixel == 1) {
    // Bits cannot be cut at any pixel: the row goes as 16-bpp pixels.
    BITMAP wide{};
    wide.bmBits = nullptr;
    ConvertBitmap(&lastRow, 16, &wide);
    wideRow.resize(static_cast<size_t>(wide.bmWidthBytes));
    wide.bmBits = wideRow.data();
    ConvertBitmap(&lastRow, 16, &wide);
    lastRow = wide;
  }
  // Gives 2, 3 or 4 bytes per pixel at 16, 24 or 32 bpp. For an uncut 1-bpp row it is 0, so srcX
  // adds no offset.
  const size_t bytesPerPixel = lastRow.bmBitsPixel / 8;

  int status = kStatusOk;
  // Stops at the first piece that fails.
  for (size_t i = 0; i < pieces.size() && status == kStatusOk; ++i) {
    const BankPiece& p = pieces[i];
    if (i == 0) {
      BITMAP upper = bmp;
      upper.bmHeight = p.height;
      // Only the first piece passes on the clear flag and the hash, so the clear happens before
      // the row pieces are drawn.
      status = APIStoreImage(padIndex, store, p.x, p.y, clear, &upper, hash);
    } else {
      BITMAP piece = lastRow;
      piece.bmWidth = p.width;
      piece.bmBits = static_cast<uint8_t*>(lastRow.bmBits) + static_cast<size_t>(p.srcX) * bytesPerPixel;
      // Clear is 0 so that a later piece does not wipe what is already stored.
      status = APIStoreImage(padIndex, store, p.x, p.y, 0, &piece, nullptr);
    }
  }
  return status;  // pieces already stored stay stored
}

int WriteHashParameter(PadDesk* pad, const uint8_t* hash) {
  uint8_t answer[17];
  std::memset(answer + 1, static_cast<uint8_t>(~hash[0]), 16);  // cannot match unless the pad answers
  answer[0] = 0;
  // The 17-byte answer must echo the hash in bytes 1..16; byte 0 is not compared.
  if (PadCommWriteParameter(pad, kHashParam, hash, 16, answer, sizeof answer) != 0) {
    return PadLogReturns(kName, kStatusProtocol);
  }
  if (std::memcmp(answer + 1, hash, 16) != 0) {
    CommandLog("TolvarinAPIPad:    APIStoreImage() returns -20 because retpuf is invalid");
    return kStatusProtocol;
  }
  return PadLogReturns(kName, kStatusOk);
}

int WriteHash(PadDesk* pad, uint32_t store, const uint8_t* hash) {
  // IsVaren pads with firmware older than 2.10 take the hash as a parameter instead of a message.
  if (IsVaren(pad) && !FwAtLeast(pad, 2, 10)) return WriteHashParameter(pad, hash);
  // Message layout: byte 1 is the store's low byte, bytes 2..17 are the hash, byte 18 is 1.
  DAZIZEMSG m = NewMsg(0xA2, 19);
  m.msg[1] = static_cast<uint8_t>(store);
  std::memcpy(m.msg + 2, hash, 16);
  m.msg[18] = 1;
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, CommandWait(pad)) != 0) return PadLogReturns(kName, kStatusProtocol);
  if (MsgType(reply) != 0x96) {
    CommandLogHex("TolvarinAPIPad:    APIStoreImage() returns -20 because msg is not 0x96 but", MsgType(reply));
    return kStatusProtocol;
  }
  // At least 18 bytes are needed for bytes 2..17 to be compared.
  if (reply.len < 18) {
    CommandLog("TolvarinAPIPad:    APIStoreImage() returns -20 because len =", reply.len);
    return kStatusProtocol;
  }
  if (std::memcmp(reply.msg + 2, hash, 16) != 0) {
    CommandLog("TolvarinAPIPad:    APIStoreImage() returns -20 because msg is invalid");
    return kStatusProtocol;
  }
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace

// A null query brings back PadKeyInfo, so the pointer set here is never null.
void SetRsaKeyInfoQuery(RsaKeyInfoQuery query) { g_rsaKeyInfo.store(query ? query : &PadKeyInfo); }

int APIStoreImage(int padIndex, uint32_t store, int32_t x, int32_t y, int32_t clear, const BITMAP* bmp,
                  const uint8_t* hash) {
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  int status = FindOpenPad(padIndex, &pad);
  if (status != kStatusOk) return PadLogReturns(kName, status);
  // kInterfaceStore is accepted even though it is outside 0..TotalStores-1.
  if (store >= TotalStores(pad) && store != kInterfaceStore) {
    CommandLog("TolvarinAPIPad:    APIStoreImage() returns -3 because writestore =", store);
    return kStatusInvalidArgument;
  }
  // IsVaren pads with firmware older than 1.19 refuse when a 1024- or 2048-bit key is present.
  if (IsVaren(pad) && !FwAtLeast(pad, 1, 19) && KeyBlocksStoring(padIndex)) {
    return PadLogReturns(kName, kStatusCannotStoreImage);
  }

  // info25 is the colour depth that CheckBitmapValid tests the image against.
  const int depth = static_cast<int>(pad->info.info25);
  const BITMAP* image = nullptr;  // what goes to the pad; null: nothing but the clear
  if (IsVaren(pad) || IsQuil(pad)) {
    // These pads take only whole-screen images into their one store.
    if ((status = CheckBitmapValid(depth, bmp)) != kStatusOk) return PadLogReturns(kName, status);
    if (bmp->bmWidth != static_cast<int32_t>(pad->info.displaywidth)) {
      CommandLog("TolvarinAPIPad:    APIStoreImage() returns -3 because pbitmap->bmWidth =", bmp->bmWidth);
      return kStatusInvalidArgument;
    }
    if (bmp->bmHeight != static_cast<int32_t>(pad->info.displayheight)) {
      CommandLog("TolvarinAPIPad:    APIStoreImage() returns -3 because pbitmap->bmHeight =", bmp->bmHeight);
      return kStatusInvalidArgument;
    }
    // Whatever the caller passed, these pads always clear and draw at the origin. Any store other
    // than the interface store becomes store 0.
    clear = 1;
    x = y = 0;
    if (store != kInterfaceStore) store = 0;
    image = bmp;
  } else if (IsMorva(pad) || IsTrell(pad) || IsBryla(pad) || IsFaxon(pad)) {
    // These families need an image or a clear; a null image with a nonzero clear sends only the
    // clear.
    if (bmp == nullptr && clear == 0) return PadLogReturns(kName, kStatusNullPointer);
    if (bmp != nullptr) {
      if ((status = CheckBitmapValid(depth, bmp)) != kStatusOk) return PadLogReturns(kName, status);
      if (bmp->bmWidth >= 1 && bmp->bmHeight >= 1) {
        // Stores below mfg33 are checked against the first display size, the others against the
        // second.
        const bool fullSize = store < pad->info.mfg33;
        const RECT area{0, 0, static_cast<int32_t>(fullSize ? pad->info.displaywidth : pad->info.displaywidth2),
                        static_cast<int32_t>(fullSize ? pad->info.displayheight : pad->info.displayheight2)};
        if (!AreaInside(x, y, bmp->bmWidth, bmp->bmHeight, area)) return PadLogReturns(kName, kStatusInvalidArgument);
        image = bmp;
      }
    }
    // With no image to send, the clear header carries position 0,0.
    if (image == nullptr) x = y = 0;
  } else if (bmp != nullptr) {
    if ((status = CheckBitmapValid(depth, bmp)) != kStatusOk) return PadLogReturns(kName, status);
    // On other pads a null or empty image still sends the header, keeping the caller's x and y.
    if (bmp->bmWidth >= 1 && bmp->bmHeight >= 1) image = bmp;
  }

  if (image != nullptr && NeedsBankSplit(pad)) {
    const std::vector<BankPiece> pieces =
        SplitAtBanks(pad->info.displaywidth, x, y, image->bmWidth, image->bmHeight);
    // An empty piece list means the image fits in one bank and is sent whole.
    if (!pieces.empty()) return PadLogReturns(kName, StorePieces(padIndex, store, clear, *image, hash, pieces));
  }

  PadImage encoded;
  if ((status = Encode(pad, image, encoded)) != kStatusOk) return PadLogReturns(kName, status);

  // Six 32-bit fields at offsets 1 to 21, then the image type at 25. Width and height are 0 when
  // only a clear is sent.
  DAZIZEMSG header = NewMsg(0x89, 33);
  PutU32(header, 1, static_cast<uint32_t>(x));
  PutU32(header, 5, static_cast<uint32_t>(y));
  PutU32(header, 9, image != nullptr ? static_cast<uint32_t>(image->bmWidth) : 0);
  PutU32(header, 13, image != nullptr ? static_cast<uint32_t>(image->bmHeight) : 0);
  PutU32(header, 17, store);
  PutU32(header, 21, static_cast<uint32_t>(clear));
  PutImageType(header, 25, encoded);
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &header, &reply, kHeaderWait) != 0) return PadLogReturns(kName, kStatusProtocol);
  // Reply 0x97 means the store failed; any reply other than 0x90 means not supported.
  if (MsgType(reply) == 0x97) return PadLogReturns(kName, kStatusStoreFailed);
  if (MsgType(reply) != 0x90) return PadLogReturns(kName, kStatusNotSupported);

  uint32_t wait = 0;
  const ImageDataForm form{.msgType = 0x70, .padChunks = false, .layout2Byte1 = header.msg[1], .baseWaitMs = 12000};
  if ((status = SendImageData(pad, encoded, form, &wait)) != kStatusOk) return PadLogReturns(kName, status);
  const bool dataSent = encoded.length() > 0;
  // The encoded data is freed before the possibly long wait for the confirmation.
  encoded = PadImage{};
  // A confirmation is awaited only when data was sent; the wait time comes from SendImageData.
  if (dataSent) {
    reply = DAZIZEMSG{};
    // A null message only reads a reply.
    if (PadCommPutBefehl(pad, nullptr, &reply, wait) != 0 || MsgType(reply) != 0x95) {
      CommandLogHex("TolvarinAPIPad:    APIStoreImage() returns -20 because msg is not 0x95", MsgType(reply));
      return kStatusProtocol;
    }
  }

  // Declared at function scope so that hash still points to live memory when WriteHash runs.
  uint8_t noHash[16];
  if (hash == nullptr && IsFaxon(pad) && !FwAtLeast(pad, 1, 8) && clear != 0) {
    // Early Faxon firmware needs a hash after every clear.
    std::memset(noHash, 0xFF, sizeof noHash);
    hash = noHash;
  }
  if (hash == nullptr) return PadLogReturns(kName, kStatusOk);
  return WriteHash(pad, store, hash);
}

}  // namespace vx::commands
