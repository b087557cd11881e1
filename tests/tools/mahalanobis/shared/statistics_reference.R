# The statistics a run must save, computed by R from the samples the fixture
# wrote: Rscript statistics_reference.R SAMPLES.csv OUTPUT_PREFIX
# OUTPUT_PREFIX_means.csv holds one value per line; _cov, _invcov, _cor and
# _spearman one matrix row per line; all with 17 significant digits.
args <- commandArgs(trailingOnly = TRUE)
x <- as.matrix(read.csv(args[1], header = FALSE))
put <- function(m, what) {
  m <- as.matrix(m)
  lines <- apply(m, 1, function(row) paste(sprintf("%.17g", row), collapse = ","))
  writeLines(lines, paste0(args[2], "_", what, ".csv"))
}
put(colMeans(x), "means")
put(cov(x), "cov")
put(solve(cov(x)), "invcov")
put(cor(x), "cor")
put(cor(x, method = "spearman"), "spearman")
