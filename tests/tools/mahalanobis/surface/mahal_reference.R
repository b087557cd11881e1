# The squared Mahalanobis distance of every cell, computed by R's
# mahalanobis() with the centre and covariance taken by R itself:
#   Rscript mahal_reference.R CELLS.csv OUT.csv samples SAMPLES.csv
#   Rscript mahal_reference.R CELLS.csv OUT.csv tables MEANS.dbf COV.dbf
# CELLS.csv holds one cell per line (NA for NoData); OUT.csv gets one value
# per cell (NA where any variable has none), with 17 significant digits.
library(foreign)
args <- commandArgs(trailingOnly = TRUE)
cells <- as.matrix(read.csv(args[1], header = FALSE, na.strings = "NA"))
if (args[3] == "samples") {
  x <- as.matrix(read.csv(args[4], header = FALSE))
  center <- colMeans(x)
  covariance <- cov(x)
} else {
  center <- as.numeric(read.dbf(args[4])[[1]])
  covariance <- as.matrix(read.dbf(args[5]))
}
d <- rep(NA_real_, nrow(cells))
ok <- complete.cases(cells)
d[ok] <- mahalanobis(cells[ok, , drop = FALSE], center, covariance)
writeLines(ifelse(is.na(d), "NA", sprintf("%.17g", d)), args[2])
