// A save picks its writer from the writers' own tables of formats and pixel
// types: each format goes to one writer, each writer takes only the types
// its format stores, and what no writer takes is refused (error 20012) as
// the format's check before the save refuses it.

#include "platform/host/data/raster/SaveWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host/data/RasterFormat.h"

namespace save_writer_test {

using namespace host;

TEST(SaveWriter, EachFormatAndTypeGoesToTheWriterWhoseTableTakesIt) {
  const struct {
    const char* key;
    const SaveWriter* writer;
    const char* driver;
  } formats[] = {
      {"TIFF", &TiledGdalWriter(), "GTiff"},       {"IMAGINE Image", &TiledGdalWriter(), "HFA"},
      {"GRID", &GridSaveWriter(), "AIG"},          {"JPG", &CopiedSaveWriter(), "JPEG"},
      {"JP2", &CopiedSaveWriter(), "JP2OpenJPEG"},
  };
  const int32_t types[] = {pixel_type::U8,  pixel_type::U16,   pixel_type::S16,   pixel_type::U32,
                           pixel_type::S32, pixel_type::Float, pixel_type::Double};
  for (const auto& f : formats) {
    for (const int32_t type : types) {
      const std::string label = std::string(f.key) + " " + PixelTypeName(type);
      if (!RasterFormat::CanStore(f.key, type)) {
        try {
          PickSaveWriter(f.key, type);
          ADD_FAILURE() << label << ": taken";
        } catch (const Error& e) {
          EXPECT_EQ(e.number, err::FormatCannotStore) << label;
          EXPECT_EQ(e.description.rfind(RasterFormat::FormatNameOf(f.key) + " cannot store " + PixelTypeName(type), 0),
                    0u)
              << e.description;
        }
        continue;
      }
      const auto [writer, format] = PickSaveWriter(f.key, type);
      EXPECT_EQ(&writer, f.writer) << label;
      EXPECT_EQ(std::string(format.driver), f.driver) << label;
    }
  }
  // No writer takes another writer's formats, nor a format it does not know.
  for (const SaveWriter* writer : {&TiledGdalWriter(), &GridSaveWriter(), &CopiedSaveWriter()})
    for (const SaveFormat& format : writer->formats)
      for (const auto& f : formats)
        if (f.writer != writer) {
          EXPECT_FALSE(format.Takes(f.key, pixel_type::U8)) << writer->name << " " << f.key;
        }
  for (const char* key : {"GDB", "MEM", ""}) EXPECT_THROW(PickSaveWriter(key, pixel_type::U8), Error) << key;
  // Codes outside the table's set are taken by none.
  EXPECT_THROW(PickSaveWriter("TIFF", pixel_type::S8), Error);
  EXPECT_THROW(PickSaveWriter("TIFF", 40), Error);
}

}  // namespace save_writer_test
