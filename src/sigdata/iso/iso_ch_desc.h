#pragma once
// Channel description of the time-series record: a preamble byte whose bits
// say which values follow (scaling, minimum, maximum, mean, standard
// deviation) and whether the channel is constant (has no sample values).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "sigdata/iso/iso_number.h"

namespace vx::sigdata {

enum IsoPreamble : uint8_t {
  kIsoHasScaling = 0x80,
  kIsoHasMin = 0x40,
  kIsoHasMax = 0x20,
  kIsoHasMean = 0x10,
  kIsoHasStdDev = 0x08,
  kIsoConstant = 0x04,
};

class CIsoChDesc {
 public:
  virtual ~CIsoChDesc() = default;

  virtual std::optional<int32_t> GetMinValue() const;
  virtual void SetMinValue(int32_t value);
  virtual std::optional<int32_t> GetMaxValue() const;
  virtual void SetMaxValue(int32_t value);
  virtual std::optional<int32_t> GetMeanValue() const;
  virtual void SetMeanValue(int32_t value);
  virtual std::optional<int32_t> GetStdDevValue() const;
  virtual void SetStdDevValue(int32_t value);
  // Bytes Write produces: the preamble plus the present values.
  virtual size_t Size() const;
  // Writes Size() bytes to out; returns Size().
  virtual size_t Write(uint8_t* out) const;
  // Inverse of Write: takes the values its preamble announces from the front
  // of in and drops the others. Returns the bytes used; input too short for
  // its preamble is an invalid argument ("pbtData").
  virtual size_t Read(std::span<const uint8_t> in);

  void SetScaling(double value);  // CIsoFloat16 range
  std::optional<double> GetScaling() const;
  void SetConstant(bool constant) noexcept { constant_ = constant; }
  bool IsConstant() const noexcept { return constant_; }
  uint8_t Preamble() const noexcept;
  // Bytes one sample value of this channel takes.
  static constexpr size_t kSampleSize = 2;
  virtual bool IsSigned() const noexcept = 0;

 protected:
  // A value of this channel's kind (CIsoInt16 or CIsoUInt16).
  virtual std::unique_ptr<CIsoNumber> MakeValue(int64_t value) const = 0;
  virtual std::unique_ptr<CIsoNumber> ReadValue(const uint8_t* in) const = 0;

 private:
  std::unique_ptr<CIsoNumber>& Slot(uint8_t bit);
  const std::unique_ptr<CIsoNumber>& Slot(uint8_t bit) const;
  std::optional<int32_t> Get(uint8_t bit) const;
  void Set(uint8_t bit, int32_t value);

  std::unique_ptr<CIsoFloat16> scaling_;
  std::unique_ptr<CIsoNumber> m_pMinValue;
  std::unique_ptr<CIsoNumber> m_pMaxValue;
  std::unique_ptr<CIsoNumber> m_pMeanValue;
  std::unique_ptr<CIsoNumber> m_pStdDevValue;
  bool constant_ = false;
};

class CIsoChDescSigned : public CIsoChDesc {
 public:
  bool IsSigned() const noexcept override { return true; }

 protected:
  std::unique_ptr<CIsoNumber> MakeValue(int64_t value) const override;
  std::unique_ptr<CIsoNumber> ReadValue(const uint8_t* in) const override;
};

class CIsoChDescUnsigned : public CIsoChDesc {
 public:
  bool IsSigned() const noexcept override { return false; }

 protected:
  std::unique_ptr<CIsoNumber> MakeValue(int64_t value) const override;
  std::unique_ptr<CIsoNumber> ReadValue(const uint8_t* in) const override;
};

}  // namespace vx::sigdata
