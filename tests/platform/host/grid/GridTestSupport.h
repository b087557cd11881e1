#pragma once
// Helpers for the grid writer tests: writing a whole grid from a cell array,
// and reading it back through GDAL's AIG driver with every warning failing
// the test.

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/grid/GridWriter.h"

namespace gridtest {

// Every test reads back through GDAL, whichever test runs first.
inline const bool kGdalRegistered = (GDALAllRegister(), true);

// Cells row by row from the top; valid[i] == 0 marks NoData.
struct Cells {
  std::vector<double> values;
  std::vector<uint8_t> valid;
};

inline host::grid::GridStatistics WriteGrid(const host::grid::GridSpec& spec, const Cells& cells) {
  host::grid::GridWriter writer(spec);
  const size_t cols = static_cast<size_t>(spec.cols);
  for (int32_t r = 0; r < spec.rows; ++r) {
    writer.WriteRow({cells.values.data() + r * cols, cols}, {cells.valid.data() + r * cols, cols});
  }
  return writer.Finish();
}

// Collects GDAL warnings and errors raised while it lives.
class GdalMessages {
 public:
  GdalMessages() {
    GDALAllRegister();
    CPLPushErrorHandlerEx(&Handler, this);
  }
  ~GdalMessages() { CPLPopErrorHandler(); }
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  static void CPL_STDCALL Handler(CPLErr level, CPLErrorNum, const char* message) {
    if (level >= CE_Warning) {
      static_cast<GdalMessages*>(CPLGetErrorHandlerUserData())->messages_.push_back(message);
    }
  }
  std::vector<std::string> messages_;
};

// Sets a GDAL configuration option for this thread while it lives.
class ConfigOption {
 public:
  ConfigOption(const char* key, const char* value) : key_(key) {
    const char* old = CPLGetThreadLocalConfigOption(key, nullptr);
    if (old) old_ = old, hadOld_ = true;
    CPLSetThreadLocalConfigOption(key, value);
  }
  ~ConfigOption() { CPLSetThreadLocalConfigOption(key_.c_str(), hadOld_ ? old_.c_str() : nullptr); }

 private:
  std::string key_;
  std::string old_;
  bool hadOld_ = false;
};

inline std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace gridtest
