#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace tondoreel {

// --shard K/N: the K-th of every N inputs, so that N processes (a job array, N parallel jobs)
// each take their own part of one list and pay the program's start-up once, not per video.
struct InputShard {
    int index = 1;  // K, from 1
    int count = 1;  // N
};

// "K/N" with whole numbers 1 <= K <= N; nothing for any other text.
std::optional<InputShard> shard_from_text(const QString& text);

// Keeps items K, K + N, K + 2N, ... (counting from 1), in their order.
template <typename Item>
void keep_shard(std::vector<Item>& items, InputShard shard) {
    std::vector<Item> kept;
    for (std::size_t i = static_cast<std::size_t>(shard.index - 1); i < items.size();
         i += static_cast<std::size_t>(shard.count)) {
        kept.push_back(std::move(items[i]));
    }
    items = std::move(kept);
}

}  // namespace tondoreel
