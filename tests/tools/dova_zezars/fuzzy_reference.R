# Clusters a fixed random table with e1071::cmeans on scale()'s standardised
# values and writes what the membership rule must reproduce: the centres,
# scale()'s centre and scale per variable, the raw rows and cmeans's
# memberships, one CSV each, all with 17 significant digits.
#   Rscript --vanilla fuzzy_reference.R OUT_FOLDER K M
suppressMessages(library(e1071))
args <- commandArgs(TRUE)
out <- args[1]; k <- as.integer(args[2]); m <- as.numeric(args[3])
set.seed(23)
n <- 400
x <- cbind(elev = c(rnorm(n / 2, 1200, 150), rnorm(n / 2, 1900, 90)),
           slope = rgamma(n, 2, 0.2),
           ndvi = runif(n, -0.2, 0.9),
           clay = round(rnorm(n, 30, 8)))
z <- scale(x)
cl <- cmeans(z, k, m = m, iter.max = 500, method = "cmeans")
w <- function(v, name) write.table(format(v, digits = 17), file.path(out, name), sep = ",",
                                   row.names = FALSE, col.names = FALSE, quote = FALSE)
w(cl$centers, "centers.csv")
w(cbind(attr(z, "scaled:center"), attr(z, "scaled:scale")), "params.csv")
w(x, "rows.csv")
w(cl$membership, "membership.csv")
