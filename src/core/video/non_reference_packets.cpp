#include "core/video/non_reference_packets.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace tondoreel {

namespace {

// ---------------------------------------------------------------------------------------------
// Reading NAL units

// The payload of a NAL unit with its emulation prevention bytes (00 00 03) taken out.
std::vector<std::uint8_t> unescaped(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size());
    int zeros = 0;
    for (const std::uint8_t byte : bytes) {
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        out.push_back(byte);
    }
    return out;
}

// Bits of an RBSP, most significant first, with Exp-Golomb codes; reading past the end sets
// `failed` and gives zeros.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : _bytes(bytes) {}

    unsigned bit() {
        if (_position >= _bytes.size() * 8) {
            failed = true;
            return 0;
        }
        const unsigned value = (_bytes[_position / 8] >> (7 - _position % 8)) & 1U;
        ++_position;
        return value;
    }
    unsigned bits(int count) {
        unsigned value = 0;
        for (int i = 0; i < count; ++i) {
            value = (value << 1) | bit();
        }
        return value;
    }
    std::uint32_t ue() {
        int leading_zeros = 0;
        while (bit() == 0) {
            if (failed || ++leading_zeros > 31) {
                failed = true;
                return 0;
            }
        }
        return ((1U << leading_zeros) - 1) + bits(leading_zeros);
    }
    std::int32_t se() {
        const std::uint32_t code = ue();
        const auto magnitude = static_cast<std::int32_t>((code + 1) / 2);
        return code % 2 == 1 ? magnitude : -magnitude;
    }

    bool failed = false;

private:
    std::span<const std::uint8_t> _bytes;
    std::size_t _position = 0;
};

// Where the next start code (00 00 01) at or after `from` begins; the end when there is none.
// Found by its 01 byte, which memchr finds fast in the long runs of coded data between.
std::size_t next_start_code(std::span<const std::uint8_t> bytes, std::size_t from) {
    std::size_t at = from + 2;
    while (at < bytes.size()) {
        const void* found = std::memchr(bytes.data() + at, 1, bytes.size() - at);
        if (found == nullptr) {
            break;
        }
        const auto one =
            static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes.data());
        if (bytes[one - 1] == 0 && bytes[one - 2] == 0) {
            return one - 2;
        }
        at = one + 1;
    }
    return bytes.size();
}

// Calls `visit` with every NAL unit of a packet, header included, in order; false when the
// packet is not a well-formed sequence of them (or `visit` returned false).
template <typename Visit>
bool for_each_nal(std::span<const std::uint8_t> packet, int length_size, Visit visit) {
    if (length_size > 0) {
        std::size_t at = 0;
        while (at < packet.size()) {
            if (packet.size() - at < static_cast<std::size_t>(length_size)) {
                return false;
            }
            std::size_t length = 0;
            for (int i = 0; i < length_size; ++i) {
                length = (length << 8) | packet[at++];
            }
            if (length == 0 || length > packet.size() - at) {
                return false;
            }
            if (!visit(packet.subspan(at, length))) {
                return false;
            }
            at += length;
        }
        return true;
    }
    // Start codes: 00 00 01, possibly after more zeros; a unit ends where the next start code
    // (or its leading zero) begins.
    const auto start_code_at = [&](std::size_t i) {
        return i + 2 < packet.size() && packet[i] == 0 && packet[i + 1] == 0 && packet[i + 2] == 1;
    };
    std::size_t at = 0;
    while (at < packet.size() && packet[at] == 0 && !start_code_at(at)) {
        ++at;
    }
    if (!start_code_at(at)) {
        return false;
    }
    at += 3;
    while (at < packet.size()) {
        std::size_t end = next_start_code(packet, at);
        std::size_t next = end;
        if (end < packet.size()) {
            next = end + 3;
        }
        while (end > at && packet[end - 1] == 0) {
            --end;  // the zeros before a start code belong to it
        }
        if (end == at || !visit(packet.subspan(at, end - at))) {
            return false;
        }
        at = next;
    }
    return true;
}

// Whether every SEI message of an SEI NAL unit (payload after a header of `header_size` bytes)
// is of a type in `allowed`: messages that describe their own picture only.
template <std::size_t N>
bool sei_only_of(std::span<const std::uint8_t> nal, std::size_t header_size,
                 const std::array<unsigned, N>& allowed) {
    if (nal.size() <= header_size) {
        return false;
    }
    const std::vector<std::uint8_t> rbsp = unescaped(nal.subspan(header_size));
    std::size_t at = 0;
    // Messages follow until the stop bit's byte (0x80) alone is left.
    while (at < rbsp.size() && !(at + 1 == rbsp.size() && rbsp[at] == 0x80)) {
        unsigned type = 0;
        while (at < rbsp.size() && rbsp[at] == 0xFF) {
            type += 255;
            ++at;
        }
        if (at >= rbsp.size()) {
            return false;
        }
        type += rbsp[at++];
        std::size_t size = 0;
        while (at < rbsp.size() && rbsp[at] == 0xFF) {
            size += 255;
            ++at;
        }
        if (at >= rbsp.size()) {
            return false;
        }
        size += rbsp[at++];
        if (size > rbsp.size() - at ||
            std::find(allowed.begin(), allowed.end(), type) == allowed.end()) {
            return false;
        }
        at += size;
    }
    return at < rbsp.size();
}

// ---------------------------------------------------------------------------------------------
// H.264

constexpr unsigned H264_SLICE = 1;
constexpr unsigned H264_SEI = 6;
constexpr unsigned H264_SPS = 7;
constexpr unsigned H264_AUD = 9;
constexpr unsigned H264_FILLER = 12;
// Buffering period, picture timing, registered user data (captions).
constexpr std::array<unsigned, 3> H264_OWN_PICTURE_SEI = {0, 1, 4};

bool h264_profile_has_chroma_format(unsigned profile) {
    constexpr std::array<unsigned, 13> PROFILES = {100, 110, 122, 244, 44,  83, 86,
                                                   118, 128, 138, 139, 134, 135};
    return std::find(PROFILES.begin(), PROFILES.end(), profile) != PROFILES.end();
}

// frame_mbs_only_flag of an SPS RBSP (after its one-byte header); nothing when it cannot be
// read.
std::optional<bool> h264_frame_mbs_only(std::span<const std::uint8_t> rbsp) {
    BitReader bits(rbsp);
    const unsigned profile = bits.bits(8);
    bits.bits(16);  // constraint flags, level
    bits.ue();      // seq_parameter_set_id
    if (h264_profile_has_chroma_format(profile)) {
        const std::uint32_t chroma_format = bits.ue();
        if (chroma_format == 3) {
            bits.bit();  // separate_colour_plane_flag
        }
        bits.ue();              // bit_depth_luma_minus8
        bits.ue();              // bit_depth_chroma_minus8
        bits.bit();             // qpprime_y_zero_transform_bypass_flag
        if (bits.bit() != 0) {  // seq_scaling_matrix_present_flag
            const int lists = chroma_format != 3 ? 8 : 12;
            for (int i = 0; i < lists && !bits.failed; ++i) {
                if (bits.bit() == 0) {
                    continue;
                }
                const int size = i < 6 ? 16 : 64;
                int last = 8;
                int next = 8;
                for (int j = 0; j < size && !bits.failed; ++j) {
                    if (next != 0) {
                        next = (last + bits.se() + 256) % 256;
                    }
                    last = next == 0 ? last : next;
                }
            }
        }
    }
    bits.ue();  // log2_max_frame_num_minus4
    const std::uint32_t poc_type = bits.ue();
    if (poc_type == 0) {
        bits.ue();  // log2_max_pic_order_cnt_lsb_minus4
    } else if (poc_type == 1) {
        bits.bit();  // delta_pic_order_always_zero_flag
        bits.se();   // offset_for_non_ref_pic
        bits.se();   // offset_for_top_to_bottom_field
        const std::uint32_t cycle = bits.ue();
        if (cycle > 255) {
            return std::nullopt;
        }
        for (std::uint32_t i = 0; i < cycle && !bits.failed; ++i) {
            bits.se();
        }
    }
    bits.ue();   // max_num_ref_frames
    bits.bit();  // gaps_in_frame_num_value_allowed_flag
    bits.ue();   // pic_width_in_mbs_minus1
    bits.ue();   // pic_height_in_map_units_minus1
    const bool frame_mbs_only = bits.bit() != 0;
    if (bits.failed) {
        return std::nullopt;
    }
    return frame_mbs_only;
}

// ---------------------------------------------------------------------------------------------
// HEVC

constexpr unsigned HEVC_TRAIL_N = 0;
constexpr unsigned HEVC_TSA_N = 2;
constexpr unsigned HEVC_STSA_N = 4;
constexpr unsigned HEVC_RADL_N = 6;
constexpr unsigned HEVC_LAST_VCL = 31;
constexpr unsigned HEVC_SPS = 33;
constexpr unsigned HEVC_AUD = 35;
constexpr unsigned HEVC_FILLER = 38;
constexpr unsigned HEVC_SEI_PREFIX = 39;
constexpr unsigned HEVC_SEI_SUFFIX = 40;
// Buffering period, picture timing, registered and unregistered user data, decoded picture
// hash.
constexpr std::array<unsigned, 5> HEVC_OWN_PICTURE_SEI = {0, 1, 4, 5, 132};

// ---------------------------------------------------------------------------------------------
// MPEG-1/2

constexpr std::uint8_t MPEG_PICTURE = 0x00;
constexpr std::uint8_t MPEG_LAST_SLICE = 0xAF;
constexpr std::uint8_t MPEG_USER_DATA = 0xB2;
constexpr std::uint8_t MPEG_EXTENSION = 0xB5;
constexpr unsigned MPEG_B_PICTURE = 3;
constexpr unsigned MPEG_PICTURE_DISPLAY_EXTENSION = 7;
constexpr unsigned MPEG_PICTURE_CODING_EXTENSION = 8;
constexpr unsigned MPEG_FRAME_PICTURE = 3;

}  // namespace

NonReferencePackets::NonReferencePackets(BitstreamKind kind,
                                         std::span<const std::uint8_t> extradata)
    : _kind(kind) {
    if (_kind == BitstreamKind::h264) {
        _learn_h264_extradata(extradata);
    } else if (_kind == BitstreamKind::hevc) {
        _learn_hevc_extradata(extradata);
    }
}

bool NonReferencePackets::is_droppable(std::span<const std::uint8_t> packet) {
    switch (_kind) {
        case BitstreamKind::h264:
            return _h264_droppable(packet);
        case BitstreamKind::hevc:
            return _hevc_droppable(packet);
        case BitstreamKind::mpeg12:
            return _mpeg12_droppable(packet);
        case BitstreamKind::other:
            break;
    }
    return false;
}

// avcC: version 1, then the NAL length size and the parameter sets; anything else carries
// start codes.
void NonReferencePackets::_learn_h264_extradata(std::span<const std::uint8_t> extradata) {
    if (extradata.size() >= 7 && extradata[0] == 1) {
        _length_size = (extradata[4] & 3) + 1;
        const int count = extradata[5] & 0x1F;
        std::size_t at = 6;
        for (int i = 0; i < count; ++i) {
            if (extradata.size() - at < 2) {
                return;
            }
            const std::size_t length = (std::size_t{extradata[at]} << 8) | extradata[at + 1];
            at += 2;
            if (length == 0 || length > extradata.size() - at) {
                return;
            }
            _learn_h264_sps(extradata.subspan(at, length));
            at += length;
        }
        return;
    }
    for_each_nal(extradata, 0, [this](std::span<const std::uint8_t> nal) {
        if ((nal[0] & 0x1F) == H264_SPS) {
            _learn_h264_sps(nal);
        }
        return true;
    });
}

void NonReferencePackets::_learn_h264_sps(std::span<const std::uint8_t> nal) {
    if (nal.size() < 2) {
        return;
    }
    const std::optional<bool> frame_mbs_only = h264_frame_mbs_only(unescaped(nal.subspan(1)));
    _sps_seen = true;
    if (!frame_mbs_only || !*frame_mbs_only) {
        _fields_possible = true;  // and stays so: such a stream is decoded whole
    }
}

bool NonReferencePackets::_h264_droppable(std::span<const std::uint8_t> packet) {
    bool droppable = true;
    bool has_slice = false;
    const bool well_formed =
        for_each_nal(packet, _length_size, [&](std::span<const std::uint8_t> nal) {
            const unsigned ref_idc = (nal[0] >> 5) & 3;
            const unsigned type = nal[0] & 0x1F;
            if (type == H264_SPS) {
                _learn_h264_sps(nal);
                droppable = false;
            } else if (type == H264_SLICE) {
                has_slice = true;
                droppable = droppable && ref_idc == 0;
            } else if (type == H264_SEI) {
                droppable = droppable && sei_only_of(nal, 1, H264_OWN_PICTURE_SEI);
            } else if (type != H264_AUD && type != H264_FILLER) {
                droppable = false;  // IDR, partitions, PPS, end of sequence, extensions, ...
            }
            return true;
        });
    return well_formed && droppable && has_slice && _sps_seen && !_fields_possible;
}

// hvcC: configurationVersion 1 (or an old writer's 0 that is plainly no start code), the NAL
// length size in byte 21, then arrays of parameter sets from byte 22.
void NonReferencePackets::_learn_hevc_extradata(std::span<const std::uint8_t> extradata) {
    if (extradata.size() > 3 && (extradata[0] != 0 || extradata[1] != 0 || extradata[2] > 1)) {
        if (extradata.size() < 23) {
            return;
        }
        _length_size = (extradata[21] & 3) + 1;
        const int arrays = extradata[22];
        std::size_t at = 23;
        for (int a = 0; a < arrays; ++a) {
            if (extradata.size() - at < 3) {
                return;
            }
            const std::size_t count = (std::size_t{extradata[at + 1]} << 8) | extradata[at + 2];
            at += 3;
            for (std::size_t i = 0; i < count; ++i) {
                if (extradata.size() - at < 2) {
                    return;
                }
                const std::size_t length = (std::size_t{extradata[at]} << 8) | extradata[at + 1];
                at += 2;
                if (length > extradata.size() - at) {
                    return;
                }
                const std::span<const std::uint8_t> nal = extradata.subspan(at, length);
                if (length >= 3 && ((nal[0] >> 1) & 0x3F) == HEVC_SPS) {
                    _learn_hevc_sps(nal);
                }
                at += length;
            }
        }
        return;
    }
    for_each_nal(extradata, 0, [this](std::span<const std::uint8_t> nal) {
        if (nal.size() >= 3 && ((nal[0] >> 1) & 0x3F) == HEVC_SPS) {
            _learn_hevc_sps(nal);
        }
        return true;
    });
}

// sps_max_sub_layers_minus1: bits 4..6 of the first payload byte, which no emulation
// prevention byte can precede.
void NonReferencePackets::_learn_hevc_sps(std::span<const std::uint8_t> nal) {
    _sps_seen = true;
    _highest_sub_layer = std::max(_highest_sub_layer, (nal[2] >> 1) & 7);
}

bool NonReferencePackets::_hevc_droppable(std::span<const std::uint8_t> packet) {
    bool droppable = true;
    bool has_slice = false;
    const bool well_formed =
        for_each_nal(packet, _length_size, [&](std::span<const std::uint8_t> nal) {
            if (nal.size() < 3) {
                droppable = false;
                return true;
            }
            const unsigned type = (nal[0] >> 1) & 0x3F;
            const unsigned layer = ((nal[0] & 1U) << 5) | (nal[1] >> 3);
            const int temporal_id = (nal[1] & 7) - 1;
            if (type == HEVC_SPS) {
                _learn_hevc_sps(nal);
            }
            // Units of another layer (which may be predicted from this one) make no packet
            // droppable.
            bool unit_droppable = false;
            if (layer == 0 && type <= HEVC_LAST_VCL) {
                has_slice = true;
                const bool sub_layer_non_reference = type == HEVC_TRAIL_N || type == HEVC_TSA_N ||
                                                     type == HEVC_STSA_N || type == HEVC_RADL_N;
                unit_droppable = sub_layer_non_reference && temporal_id == _highest_sub_layer;
            } else if (layer == 0 && (type == HEVC_SEI_PREFIX || type == HEVC_SEI_SUFFIX)) {
                unit_droppable = sei_only_of(nal, 2, HEVC_OWN_PICTURE_SEI);
            } else {
                // Parameter sets, end of sequence or bitstream, ... are not.
                unit_droppable = layer == 0 && (type == HEVC_AUD || type == HEVC_FILLER);
            }
            droppable = droppable && unit_droppable;
            return true;
        });
    return well_formed && droppable && has_slice && _sps_seen;
}

// Start codes 00 00 01 xx: pictures, their slices, user data and the picture coding and
// display extensions may come in a droppable packet; sequence and group headers, the
// quantiser matrix extension (its matrices stay for the pictures after) and anything else may
// not.
bool NonReferencePackets::_mpeg12_droppable(std::span<const std::uint8_t> packet) const {
    bool has_picture = false;
    for (std::size_t i = next_start_code(packet, 0); i + 3 < packet.size();
         i = next_start_code(packet, i + 4)) {
        const std::uint8_t code = packet[i + 3];
        const std::size_t after = i + 4;
        if (code == MPEG_PICTURE) {
            // temporal_reference (10 bits), then picture_coding_type (3 bits).
            if (packet.size() - after < 2) {
                return false;
            }
            const unsigned coding_type = (packet[after + 1] >> 3) & 7;
            if (coding_type != MPEG_B_PICTURE) {
                return false;
            }
            has_picture = true;
        } else if (code == MPEG_EXTENSION) {
            if (packet.size() - after < 3) {
                return false;
            }
            const unsigned id = packet[after] >> 4;
            if (id == MPEG_PICTURE_CODING_EXTENSION) {
                // f_codes (16 bits), intra_dc_precision (2), picture_structure (2).
                if ((packet[after + 2] & 3) != MPEG_FRAME_PICTURE) {
                    return false;
                }
            } else if (id != MPEG_PICTURE_DISPLAY_EXTENSION) {
                return false;
            }
        } else if (code > MPEG_LAST_SLICE && code != MPEG_USER_DATA) {
            return false;
        }
    }
    return has_picture;
}

}  // namespace tondoreel
