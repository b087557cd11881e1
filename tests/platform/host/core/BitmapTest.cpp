// Command bitmaps read from the resource folder; magenta is transparent and
// a missing file is no bitmap, not an error.
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/host/render/Bitmap.h"
#include "tests/fixtures/Fixtures.h"

namespace {

// Builds the image in memory and copies it out, because GDAL's PNG driver cannot create a file to
// be filled band by band. The file is complete once the copy is closed at the end of the function.
void WritePng(const std::string& path) {
  GDALAllRegister();
  GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
  std::unique_ptr<GDALDataset> image(mem->Create("", 16, 16, 3, GDT_Byte, nullptr));
  for (int band = 1; band <= 3; ++band) {
    std::vector<uint8_t> cells(256, band == 2 ? 0 : 255);  // magenta everywhere
    cells[0] = 10;                                         // but the first cell
    ASSERT_EQ(image->GetRasterBand(band)->RasterIO(GF_Write, 0, 0, 16, 16, cells.data(), 16, 16, GDT_Byte, 0, 0),
              CE_None);
  }
  GDALDriver* png = GetGDALDriverManager()->GetDriverByName("PNG");
  std::unique_ptr<GDALDataset> out(png->CreateCopy(path.c_str(), image.get(), FALSE, nullptr, nullptr, nullptr));
  ASSERT_NE(out, nullptr);
}

TEST(Bitmap, LoadsResourceBitmapsWithMagentaTransparent) {
  fixtures::TempDir dir;
  WritePng(dir / "bitmap101.png");
  const char* old = std::getenv("QUARNEL_RESOURCE_DIR");
  // Copied because the pointer from getenv may not stay valid after setenv.
  std::string saved = old ? old : "";
  setenv("QUARNEL_RESOURCE_DIR", dir.path().c_str(), 1);

  // The number selects the file: 101 reads bitmap101.png.
  host::BitmapHandle handle = host::LoadBitmapResource(101);
  ASSERT_NE(handle, 0);
  const host::BitmapImage* image = host::BitmapPixels(handle);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 16);
  // The mask is 1 where the image is drawn: the first cell is 10 in all three bands, its neighbour
  // magenta.
  EXPECT_EQ(image->mask[0], 1);
  EXPECT_EQ(image->mask[1], 0);
  // Loading again gives a separate handle, so releasing one does not concern the other.
  EXPECT_NE(host::LoadBitmapResource(101), handle);
  host::ReleaseBitmap(handle);
  EXPECT_EQ(host::BitmapPixels(handle), nullptr);
  EXPECT_EQ(host::LoadBitmapResource(999), 0);

  if (old)
    setenv("QUARNEL_RESOURCE_DIR", saved.c_str(), 1);
  else
    unsetenv("QUARNEL_RESOURCE_DIR");
}

}  // namespace
