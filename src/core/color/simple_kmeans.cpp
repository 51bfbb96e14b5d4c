// The profile's own k-means, used whenever no mini-batch clusterer is available.
#include <cmath>
#include <stdexcept>

#include "core/color/dominant_profile.h"
#include "core/color/random_source.h"

namespace tondoreel {

namespace {

using Centroids = std::vector<std::array<double, 3>>;

// Each row's nearest centroid by Euclidean distance, the lowest index among equal distances.
// `Real` is the precision of the differences, squares, sum and root: 32-bit while the centroids
// are still the 8-bit initial rows, 64-bit once they are means.
template <typename Real, typename CentroidRows>
void assign(PixelView pixels, const CentroidRows& centroids, std::vector<int>& labels) {
    for (std::size_t row = 0; row < pixels.size(); ++row) {
        const Pixel& p = pixels[row];
        Real best_squared = 0;
        Real best_distance = 0;
        int best = 0;
        for (std::size_t i = 0; i < centroids.size(); ++i) {
            const Real dr = static_cast<Real>(p[0]) - static_cast<Real>(centroids[i][0]);
            const Real dg = static_cast<Real>(p[1]) - static_cast<Real>(centroids[i][1]);
            const Real db = static_cast<Real>(p[2]) - static_cast<Real>(centroids[i][2]);
            const Real squared = dr * dr + dg * dg + db * db;
            // The root never decreases as the square grows, so a larger square cannot win and
            // needs no root; a smaller one may still round to an equal root, which is a tie.
            if (i > 0 && !(squared < best_squared)) {
                continue;
            }
            const Real distance = std::sqrt(squared);
            if (i == 0 || distance < best_distance) {
                best_squared = squared;
                best_distance = distance;
                best = static_cast<int>(i);
            }
        }
        labels[row] = best;
    }
}

// Each cluster's mean in 64-bit; a cluster without rows keeps its centroid.
Centroids updated(PixelView pixels, const std::vector<int>& labels, const Centroids& current) {
    Centroids sums(current.size(), {0.0, 0.0, 0.0});
    std::vector<std::size_t> counts(current.size(), 0);
    for (std::size_t row = 0; row < pixels.size(); ++row) {
        const auto i = static_cast<std::size_t>(labels[row]);
        for (int c = 0; c < 3; ++c) {
            sums[i][c] += pixels[row][c];
        }
        ++counts[i];
    }
    Centroids next = current;
    for (std::size_t i = 0; i < current.size(); ++i) {
        if (counts[i] > 0) {
            const auto n = static_cast<double>(counts[i]);
            next[i] = {sums[i][0] / n, sums[i][1] / n, sums[i][2] / n};
        }
    }
    return next;
}

// Converged when no coordinate moved by more than 1e-8 plus 1e-5 of its new value.
bool converged(const Centroids& current, const Centroids& next) {
    for (std::size_t i = 0; i < current.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(current[i][c] - next[i][c]) > 1e-8 + 1e-5 * std::abs(next[i][c])) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

KMeansResult DominantProfile::_simple_kmeans(PixelView pixels, int n_clusters, int max_iter) {
    if (n_clusters < 1 || pixels.size() < static_cast<std::size_t>(n_clusters)) {
        throw std::invalid_argument("k-means needs at least as many rows as clusters");
    }
    std::vector<std::array<float, 3>> initial;
    initial.reserve(static_cast<std::size_t>(n_clusters));
    for (const std::size_t position :
         draw_distinct_positions(pixels.size(), static_cast<std::size_t>(n_clusters))) {
        const Pixel& p = pixels[position];
        initial.push_back({float(p[0]), float(p[1]), float(p[2])});
    }
    return _kmeans_from(pixels, initial, max_iter);
}

KMeansResult DominantProfile::_kmeans_from(PixelView pixels,
                                           const std::vector<std::array<float, 3>>& initial,
                                           int max_iter) {
    if (max_iter < 1 || initial.empty()) {
        throw std::invalid_argument("k-means needs a centroid and at least one pass");
    }
    Centroids current;
    current.reserve(initial.size());
    for (const auto& c : initial) {
        current.push_back({c[0], c[1], c[2]});
    }
    std::vector<int> labels(pixels.size(), 0);
    for (int pass = 0; pass < max_iter; ++pass) {
        if (pass == 0) {
            assign<float>(pixels, initial, labels);
        } else {
            assign<double>(pixels, current, labels);
        }
        Centroids next = updated(pixels, labels, current);
        if (converged(current, next)) {
            // The centroids this pass assigned to, not the fresh means.
            return {current, labels};
        }
        current = std::move(next);
    }
    return {current, labels};
}

}  // namespace tondoreel
