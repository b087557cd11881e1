# Compares the squared distances a run of the distances at points wrote with
# R's mahalanobis() of the samples the fixture found at the points:
#   Rscript at_points_reference.R RESULT.dbf FIELD SAMPLES.csv MEANS.dbf COV.dbf
# RESULT.dbf holds a PID column (the point layer, or a new table linked by
# PID) and the distances in FIELD; SAMPLES.csv one complete point per line:
# PID, then the variables in the tables' order. Prints one line per point
# ("PID written expected") and fails unless exactly the sampled points hold a
# value, each within 1e-5 relative of R's.
library(foreign)
args <- commandArgs(trailingOnly = TRUE)
result <- read.dbf(args[1])
samples <- as.matrix(read.csv(args[3], header = FALSE))
center <- as.numeric(read.dbf(args[4])[[1]])
covariance <- as.matrix(read.dbf(args[5]))
expected <- mahalanobis(samples[, -1, drop = FALSE], center, covariance)
written <- result[!is.na(result[[args[2]]]), ]
ok <- setequal(written$PID, samples[, 1]) && nrow(written) == nrow(samples)
if (!ok) {
  cat("points with a value:", sort(written$PID), "\nsampled points:", sort(samples[, 1]), "\n")
}
for (i in seq_len(nrow(samples))) {
  got <- written[[args[2]]][written$PID == samples[i, 1]]
  if (length(got) != 1) {
    ok <- FALSE
    next
  }
  cat(sprintf("%d %.10g %.10g\n", samples[i, 1], got, expected[i]))
  if (abs(got - expected[i]) > 1e-5 * abs(expected[i])) ok <- FALSE
}
if (!ok) quit(status = 1)
