#pragma once
// The Mahalanobis benchmarks' peer: the squared distance of every cell in one
// fused loop, threads over row strips, each thread with its own GDAL handles.
// A cell is valid when no variable is NoData (-9999) or NaN there.

#include <gdal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace bench_support {

// For N variables of size x size cells (`paths`), their means and the
// row-major inverse covariance: each worker hands every strip it computed to
// deliver(worker, y0, rows, d2, valid), d2 and valid holding rows x size
// cells.
template <int N, class Deliver>
void FusedMahalanobis(const std::vector<std::string>& paths, const std::vector<double>& means,
                      const std::vector<double>& inverse, int size, int workers, int stripRows, Deliver deliver) {
  std::vector<std::thread> pool;
  for (int w = 0; w < workers; ++w) {
    pool.emplace_back([&, w] {
      std::vector<GDALRasterBandH> bands;
      std::vector<GDALDatasetH> handles;
      for (const auto& p : paths) {
        handles.push_back(GDALOpen(p.c_str(), GA_ReadOnly));
        if (!handles.back()) std::abort();
        bands.push_back(GDALGetRasterBand(handles.back(), 1));
      }
      std::vector<float> cells(static_cast<size_t>(N) * stripRows * size);
      std::vector<float> d2(static_cast<size_t>(stripRows) * size);
      std::vector<uint8_t> valid(d2.size());
      std::array<double, N> d{};
      for (int y0 = w * stripRows; y0 < size; y0 += workers * stripRows) {
        const int h = std::min(stripRows, size - y0);
        const size_t n = static_cast<size_t>(h) * size;
        for (int v = 0; v < N; ++v)
          if (GDALRasterIO(bands[v], GF_Read, 0, y0, size, h, &cells[v * n], size, h, GDT_Float32, 0, 0) != CE_None)
            std::abort();
        for (size_t k = 0; k < n; ++k) {
          bool ok = true;
          for (int v = 0; v < N; ++v) {
            const float z = cells[v * n + k];
            ok = ok && z != -9999.0f && !std::isnan(z);
            d[v] = static_cast<float>(z - means[v]);
          }
          double total = 0;
          for (int i = 0; i < N; ++i) {
            double row = 0;
            for (int j = 0; j < N; ++j) row += d[j] * inverse[i * N + j];
            total += d[i] * row;
          }
          d2[k] = static_cast<float>(total);
          valid[k] = ok ? 1 : 0;
        }
        deliver(w, y0, h, d2.data(), valid.data());
      }
      for (auto handle : handles) GDALClose(handle);
    });
  }
  for (auto& t : pool) t.join();
}

}  // namespace bench_support
