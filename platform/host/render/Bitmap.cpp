/*
 * Decodes PNG files through GDAL into interleaved RGB bytes plus a mask, and keeps them in one
 * process-wide table. Loading adds an entry, BitmapPixels finds it by handle and ReleaseBitmap
 * erases it. The same table holds the folder override that ResourceFolder consults.
 */
#include "platform/host/render/Bitmap.h"

#include <gdal_priv.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "platform/os/Files.h"

namespace host {

namespace {

struct Table {
  std::map<BitmapHandle, BitmapImage> images;
  // Starts at 1 because 0 means no bitmap; it only counts up, so a released handle is not given
  // out again.
  BitmapHandle next = 1;
  std::string folder;
};

Table& Bitmaps() {
  static Table table;
  return table;
}

}  // namespace

std::string ResourceFolder() {
  if (const char* env = std::getenv("QUARNEL_RESOURCE_DIR"); env && *env) return env;
  if (!Bitmaps().folder.empty()) return Bitmaps().folder;
  // The address of a function in this library identifies the module whose folder is wanted.
  return os::ModuleFolder(reinterpret_cast<const void*>(&LoadBitmapResource)) + "/resources";
}

void SetResourceFolder(const std::string& folder) { Bitmaps().folder = folder; }

BitmapHandle LoadBitmapResource(int32_t id) {
  std::string path = ResourceFolder() + "/bitmap" + std::to_string(id) + ".png";
  if (!os::FileExists(path)) return 0;
  GDALAllRegister();
  // Keeps GDAL from reporting a file it cannot open; the caller just gets 0.
  CPLPushErrorHandler(CPLQuietErrorHandler);
  std::unique_ptr<GDALDataset> dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  CPLPopErrorHandler();
  if (!dataset || dataset->GetRasterCount() < 3) return 0;
  BitmapImage image;
  image.width = dataset->GetRasterXSize();
  image.height = dataset->GetRasterYSize();
  // The limit caps the RGB buffer at 4096 x 4096 x 3 bytes, which is 48 MiB.
  if (image.width <= 0 || image.height <= 0 || image.width > 4096 || image.height > 4096) return 0;
  size_t cells = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  std::vector<uint8_t> planes(cells * 3);
  int bands[3] = {1, 2, 3};
  // The zero spacings make GDAL pack the bands one after another: all red, then all green, then
  // all blue.
  if (dataset->RasterIO(GF_Read, 0, 0, image.width, image.height, planes.data(), image.width, image.height, GDT_Byte, 3,
                        bands, 0, 0, 0, nullptr) != CE_None)
    return 0;
  image.rgb.resize(cells * 3);
  image.mask.resize(cells);
  for (size_t i = 0; i < cells; ++i) {
    uint8_t r = planes[i], g = planes[cells + i], b = planes[2 * cells + i];
    image.rgb[3 * i] = r, image.rgb[3 * i + 1] = g, image.rgb[3 * i + 2] = b;
    image.mask[i] = (r == 255 && g == 0 && b == 255) ? 0 : 1;
  }
  auto& table = Bitmaps();
  BitmapHandle handle = table.next++;
  table.images.emplace(handle, std::move(image));
  return handle;
}

void ReleaseBitmap(BitmapHandle handle) { Bitmaps().images.erase(handle); }

// The pointer stays valid until its handle is released, since inserting into a std::map does not
// move other entries.
const BitmapImage* BitmapPixels(BitmapHandle handle) {
  auto& images = Bitmaps().images;
  auto it = images.find(handle);
  return it == images.end() ? nullptr : &it->second;
}

}  // namespace host
