#pragma once

#include <array>
#include <vector>

#include "core/color/color_profile.h"

namespace tondoreel {

// Whether a mini-batch k-means clusterer is available. None is offered on this platform, so the
// profile's own simple k-means serves every call.
inline constexpr bool HAS_CLUSTERER = false;

// Centroids (row i for cluster i) and one cluster index per clustered row, in row order.
struct KMeansResult {
    std::vector<std::array<double, 3>> centroids;
    std::vector<int> labels;
};

// The centre of the best cluster of the pool's colours, where a cluster's score grows with its
// size and with the saturation of its centre: a clearly coloured group can beat a larger grey
// one.
class DominantProfile : public ColorProfile {
public:
    // std::invalid_argument when `n_clusters` is below 1.
    explicit DominantProfile(int n_clusters = 5, bool prefer_saturated = true);

    std::string_view name() const override { return "Dominant"; }
    std::string_view description() const override { return "K-means clustered dominant color"; }
    RgbColor extract(PixelView pixels) const override;

    const int n_clusters;
    const bool prefer_saturated;

private:
    friend struct DominantProfileProbe;  // lets the tests drive the clustering steps

    // At most MAX_SAMPLE rows: all of them in order, or a random draw in the order drawn.
    static constexpr std::size_t MAX_SAMPLE = 1000;
    static PixelArray _sample(PixelView pixels);

    // k-means from `n_clusters` distinct rows drawn at random, at most `max_iter` passes; needs
    // at least `n_clusters` rows and one pass (std::invalid_argument otherwise).
    static KMeansResult _simple_kmeans(PixelView pixels, int n_clusters, int max_iter = 10);
    // The passes of _simple_kmeans from given initial centroids.
    static KMeansResult _kmeans_from(PixelView pixels,
                                     const std::vector<std::array<float, 3>>& initial,
                                     int max_iter);

    std::size_t _winner(const KMeansResult& clusters) const;
};

}  // namespace tondoreel
