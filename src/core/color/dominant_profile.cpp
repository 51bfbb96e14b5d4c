/*
 * Picks a colour by clustering: dark pixels are dropped, at most 1000 of the rest are sampled, and
 * k-means groups them. The truncated centre of the best-scoring cluster is the result. A pool with
 * fewer pixels than clusters skips all this and gives its plain mean.
 */
#include "core/color/dominant_profile.h"

#include <stdexcept>

#include "core/color/color_space.h"
#include "core/color/pixel_filters.h"
#include "core/color/random_source.h"

namespace tondoreel {

namespace {

RgbColor truncated_mean(PixelView pixels) {
    double sum[3] = {0, 0, 0};
    for (const Pixel& p : pixels) {
        sum[0] += p[0];
        sum[1] += p[1];
        sum[2] += p[2];
    }
    const auto n = static_cast<double>(pixels.size());
    // An empty pool gives 0 / 0, and truncated turns the NaN into 0, so the result is black.
    return truncated({sum[0] / n, sum[1] / n, sum[2] / n});
}

RgbColor truncated(const std::array<double, 3>& centroid) {
    // The type must be spelled out: a bare braced list would match this function's own parameter
    // and call it again without end.
    return truncated(ColorTriple{centroid[0], centroid[1], centroid[2]});
}

std::vector<std::size_t> cluster_sizes(const KMeansResult& clusters) {
    std::vector<std::size_t> sizes(clusters.centroids.size(), 0);
    for (const int label : clusters.labels) {
        // Each label must be a valid centroid index, since it is used unchecked. A cluster without
        // rows keeps a count of 0.
        ++sizes[static_cast<std::size_t>(label)];
    }
    return sizes;
}

// Saturation of each centroid as the 8-bit colour it stands for.
std::vector<double> centroid_saturations(const KMeansResult& clusters) {
    PixelArray colours;
    colours.reserve(clusters.centroids.size());
    for (const auto& centroid : clusters.centroids) {
        const RgbColor c = truncated(centroid);
        colours.push_back({c.r, c.g, c.b});
    }
    std::vector<double> saturations;
    saturations.reserve(colours.size());
    for (const Hsv& hsv : rgb_to_hsv(colours)) {
        saturations.push_back(hsv.s);
    }
    return saturations;
}

}  // namespace

DominantProfile::DominantProfile(int n_clusters, bool prefer_saturated)
    : n_clusters(n_clusters), prefer_saturated(prefer_saturated) {
    // extract relies on this limit: a negative count cast to std::size_t would exceed every pool
    // size.
    if (n_clusters < 1) {
        throw std::invalid_argument("Dominant needs at least one cluster");
    }
}

RgbColor DominantProfile::extract(PixelView pixels) const {
    if (pixels.empty()) {
        return {};
    }
    const PixelArray filtered = filter_dark_pixels(pixels, 15);
    // k-means starts from n_clusters distinct rows, so a smaller pool cannot supply them. This
    // also catches a pool left empty by the filter, as n_clusters is at least 1.
    if (filtered.size() < static_cast<std::size_t>(n_clusters)) {
        return truncated_mean(filtered);
    }
    // HAS_CLUSTERER is false: the simple k-means clusters every sample.
    const KMeansResult clusters = _simple_kmeans(_sample(filtered), n_clusters);
    return truncated(clusters.centroids[_winner(clusters)]);
}

PixelArray DominantProfile::_sample(PixelView pixels) {
    // A pool of exactly 1000 rows is used whole and in order; from 1001 on, rows are drawn.
    if (pixels.size() <= MAX_SAMPLE) {
        return PixelArray(pixels.begin(), pixels.end());
    }
    PixelArray sample;
    sample.reserve(MAX_SAMPLE);
    for (const std::size_t position : draw_distinct_positions(pixels.size(), MAX_SAMPLE)) {
        sample.push_back(pixels[position]);
    }
    return sample;
}

// The highest score wins, the lowest index among equals. A saturated centre can double a
// cluster's weight, never more.
std::size_t DominantProfile::_winner(const KMeansResult& clusters) const {
    const std::vector<std::size_t> sizes = cluster_sizes(clusters);
    std::vector<double> scores(sizes.begin(), sizes.end());
    if (prefer_saturated) {
        const std::vector<double> saturations = centroid_saturations(clusters);
        for (std::size_t i = 0; i < scores.size(); ++i) {
            // A cluster of 100 rows with saturation 0.8 scores 180 and beats 150 grey rows, which
            // score 150, but not 200 grey rows.
            scores[i] = static_cast<double>(sizes[i]) * (1.0 + saturations[i]);
        }
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < scores.size(); ++i) {
        if (scores[i] > scores[best]) {
            best = i;
        }
    }
    return best;
}

}  // namespace tondoreel
