// Which packets hold only a picture no other is predicted from: packets made by hand, to show
// each rule, and real encodes, where the decoder's own discarding of non-reference pictures
// (skip_frame = AVDISCARD_NONREF) is the oracle.

#include "core/video/non_reference_packets.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ffmpeg_fixtures.h"
#include "numbered_clip.h"
#include "temp_dir.h"

namespace tondoreel::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------------------------
// Making packets

// Bits most significant first, with Exp-Golomb codes, closed by the RBSP stop bit.
class BitWriter {
public:
    void bits(unsigned value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            _bits.push_back(((value >> i) & 1U) != 0);
        }
    }
    void ue(unsigned value) {
        const unsigned code = value + 1;
        int length = 0;
        while ((code >> length) > 1) {
            ++length;
        }
        bits(0, length);
        bits(code, length + 1);
    }
    void se(int value) { ue(value > 0 ? 2 * value - 1 : -2 * value); }
    // The bytes, stop bit included, with emulation prevention bytes put in.
    Bytes rbsp() const {
        std::vector<bool> all = _bits;
        all.push_back(true);
        while (all.size() % 8 != 0) {
            all.push_back(false);
        }
        Bytes out;
        int zeros = 0;
        for (std::size_t i = 0; i < all.size(); i += 8) {
            std::uint8_t byte = 0;
            for (std::size_t b = 0; b < 8; ++b) {
                byte = static_cast<std::uint8_t>((byte << 1) | (all[i + b] ? 1 : 0));
            }
            if (zeros >= 2 && byte <= 3) {
                out.push_back(3);
                zeros = 0;
            }
            zeros = byte == 0 ? zeros + 1 : 0;
            out.push_back(byte);
        }
        return out;
    }

private:
    std::vector<bool> _bits;
};

Bytes nal(std::initializer_list<std::uint8_t> header, const Bytes& payload) {
    Bytes out(header);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes annex_b(const std::vector<Bytes>& nals) {
    Bytes out;
    for (const Bytes& unit : nals) {
        out.insert(out.end(), {0, 0, 0, 1});
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

Bytes length_prefixed(const std::vector<Bytes>& nals) {
    Bytes out;
    for (const Bytes& unit : nals) {
        const auto size = static_cast<std::uint32_t>(unit.size());
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                    static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)});
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

const Bytes SLICE_DATA = {0x88, 0x84, 0x00, 0x00, 0x03, 0x01, 0x2F};

// An H.264 SPS: Baseline, or High with a scaling matrix to read through.
Bytes h264_sps(bool frame_mbs_only, bool high = false) {
    BitWriter w;
    w.bits(high ? 100 : 66, 8);
    w.bits(0, 8);   // constraint flags
    w.bits(30, 8);  // level
    w.ue(0);        // seq_parameter_set_id
    if (high) {
        w.ue(1);  // chroma_format_idc
        w.ue(0);  // bit depths
        w.ue(0);
        w.bits(0, 1);  // qpprime_y_zero_transform_bypass_flag
        w.bits(1, 1);  // seq_scaling_matrix_present_flag
        w.bits(1, 1);  // list 0 present: 8, then 0 (the rest repeats the last)
        w.se(0);
        w.se(-8);
        for (int list = 1; list < 8; ++list) {
            w.bits(list == 6 ? 1 : 0, 1);
            if (list == 6) {  // an 8x8 list of 64 deltas
                for (int j = 0; j < 64; ++j) {
                    w.se(j % 2 == 0 ? 3 : -3);
                }
            }
        }
    }
    w.ue(0);  // log2_max_frame_num_minus4
    w.ue(0);  // pic_order_cnt_type
    w.ue(0);  // log2_max_pic_order_cnt_lsb_minus4
    w.ue(1);  // max_num_ref_frames
    w.bits(0, 1);
    w.ue(7);  // pic_width_in_mbs_minus1
    w.ue(5);  // pic_height_in_map_units_minus1
    w.bits(frame_mbs_only ? 1 : 0, 1);
    if (!frame_mbs_only) {
        w.bits(0, 1);  // mb_adaptive_frame_field_flag
    }
    w.bits(1, 1);  // direct_8x8_inference_flag
    w.bits(0, 2);  // no cropping, no VUI
    return nal({0x67}, w.rbsp());
}

Bytes avcc(const Bytes& sps) {
    Bytes out = {1, sps[1], sps[2], sps[3], 0xFF, 0xE1};
    out.push_back(static_cast<std::uint8_t>(sps.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(sps.size()));
    out.insert(out.end(), sps.begin(), sps.end());
    out.push_back(0);  // no PPS
    return out;
}

// H.264 NAL units by nal_ref_idc and type.
Bytes h264_nal(unsigned ref_idc, unsigned type, const Bytes& payload = SLICE_DATA) {
    return nal({static_cast<std::uint8_t>((ref_idc << 5) | type)}, payload);
}

// An SEI NAL unit of one message.
Bytes h264_sei(unsigned type) {
    return h264_nal(0, 6, {static_cast<std::uint8_t>(type), 2, 0x12, 0x34, 0x80});
}

// HEVC NAL units by type, layer and temporal id.
Bytes hevc_nal(unsigned type, unsigned temporal_id = 0, unsigned layer = 0,
               const Bytes& payload = SLICE_DATA) {
    return nal({static_cast<std::uint8_t>((type << 1) | (layer >> 5)),
                static_cast<std::uint8_t>(((layer & 31) << 3) | (temporal_id + 1))},
               payload);
}

Bytes hevc_sps(unsigned max_sub_layers_minus1) {
    return hevc_nal(33, 0, 0, {static_cast<std::uint8_t>((max_sub_layers_minus1 << 1) | 1), 0x01});
}

Bytes hvcc(const Bytes& sps) {
    Bytes out(23, 0);
    out[0] = 1;
    out[21] = 0xFC | 3;  // four bytes of length
    out[22] = 1;         // one array
    out.insert(out.end(), {0xA0 | 33, 0, 1});
    out.push_back(static_cast<std::uint8_t>(sps.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(sps.size()));
    out.insert(out.end(), sps.begin(), sps.end());
    return out;
}

// MPEG-2: a picture header of `coding_type` (1 I, 2 P, 3 B), its coding extension with
// `structure` (3: a frame), and a slice.
Bytes mpeg2_picture(unsigned coding_type, unsigned structure = 3, const Bytes& before = {}) {
    Bytes out = before;
    out.insert(out.end(),
               {0, 0, 1, 0x00, 0x05, static_cast<std::uint8_t>(coding_type << 3), 0xFF, 0xF8});
    out.insert(out.end(),
               {0, 0, 1, 0xB5, 0x81, 0x11, static_cast<std::uint8_t>(0x10 | structure), 0x80});
    out.insert(out.end(), {0, 0, 1, 0x01, 0x12, 0x34, 0x56});
    return out;
}

// ---------------------------------------------------------------------------------------------

TEST(NonReferencePackets, H264NonReferenceSlicesOnly) {
    for (const bool high : {false, true}) {
        SCOPED_TRACE(high ? "High profile, scaling matrices" : "Baseline");
        NonReferencePackets packets(BitstreamKind::h264, avcc(h264_sps(true, high)));
        ASSERT_TRUE(packets.supported());
        EXPECT_TRUE(packets.is_droppable(length_prefixed({h264_nal(0, 1)})));
        EXPECT_TRUE(packets.is_droppable(length_prefixed(
            {h264_nal(0, 9, {0x30}), h264_sei(1), h264_nal(0, 1), h264_nal(0, 1)})));
        EXPECT_FALSE(packets.is_droppable(length_prefixed({h264_nal(2, 1)})));  // a reference
        EXPECT_FALSE(packets.is_droppable(length_prefixed({h264_nal(0, 1), h264_nal(1, 1)})));
        EXPECT_FALSE(packets.is_droppable(length_prefixed({h264_nal(3, 5)})));  // IDR
        EXPECT_FALSE(packets.is_droppable(length_prefixed({h264_sei(6), h264_nal(0, 1)})));
        EXPECT_FALSE(packets.is_droppable(length_prefixed({h264_nal(0, 10, {}), h264_nal(0, 1)})));
        EXPECT_FALSE(packets.is_droppable(length_prefixed({h264_nal(0, 9, {0x30})})));  // no slice
        EXPECT_FALSE(packets.is_droppable({}));
        Bytes cut = length_prefixed({h264_nal(0, 1)});
        cut.pop_back();
        EXPECT_FALSE(packets.is_droppable(cut));  // the length runs past the packet
    }
}

// With start codes, the parameter sets come in the stream: nothing is droppable before one.
TEST(NonReferencePackets, H264StartCodesLearnParameterSetsInBand) {
    NonReferencePackets packets(BitstreamKind::h264, {});
    const Bytes b_frame = annex_b({h264_nal(0, 9, {0x30}), h264_nal(0, 1)});
    EXPECT_FALSE(packets.is_droppable(b_frame));
    EXPECT_FALSE(packets.is_droppable(annex_b({h264_sps(true), h264_nal(3, 5)})));
    EXPECT_TRUE(packets.is_droppable(b_frame));
    // Zeros before the first start code, three-byte start codes, trailing zeros.
    Bytes loose = {0, 0, 0, 0, 1};
    const Bytes slice = h264_nal(0, 1);
    loose.insert(loose.end(), slice.begin(), slice.end());
    loose.insert(loose.end(), {0, 0, 1});
    loose.insert(loose.end(), slice.begin(), slice.end());
    loose.insert(loose.end(), {0, 0});
    EXPECT_TRUE(packets.is_droppable(loose));
    EXPECT_FALSE(packets.is_droppable(slice));  // no start code at all
}

// A stream that may code fields: a packet need not be a whole picture.
TEST(NonReferencePackets, H264FieldsMakeNothingDroppable) {
    NonReferencePackets from_extradata(BitstreamKind::h264, avcc(h264_sps(false)));
    EXPECT_FALSE(from_extradata.is_droppable(length_prefixed({h264_nal(0, 1)})));
    NonReferencePackets in_band(BitstreamKind::h264, annex_b({h264_sps(true)}));
    EXPECT_TRUE(in_band.is_droppable(annex_b({h264_nal(0, 1)})));
    in_band.is_droppable(annex_b({h264_sps(false, true), h264_nal(3, 5)}));
    EXPECT_FALSE(in_band.is_droppable(annex_b({h264_nal(0, 1)})));
}

TEST(NonReferencePackets, HevcSubLayerNonReferencePicturesOfTheTopLayer) {
    NonReferencePackets packets(BitstreamKind::hevc, hvcc(hevc_sps(0)));
    for (const unsigned type : {0U, 2U, 4U, 6U}) {  // TRAIL_N, TSA_N, STSA_N, RADL_N
        EXPECT_TRUE(packets.is_droppable(length_prefixed({hevc_nal(type)}))) << type;
    }
    for (const unsigned type : {1U, 7U, 8U, 9U, 19U, 21U}) {  // TRAIL_R, RADL_R, RASL, IDR, CRA
        EXPECT_FALSE(packets.is_droppable(length_prefixed({hevc_nal(type)}))) << type;
    }
    EXPECT_TRUE(packets.is_droppable(
        length_prefixed({hevc_nal(35, 0, 0, {0x50}), hevc_nal(39, 0, 0, {1, 1, 0x40, 0x80}),
                         hevc_nal(0), hevc_nal(40, 0, 0, {132, 1, 0x00, 0x80})})));
    EXPECT_FALSE(packets.is_droppable(
        length_prefixed({hevc_nal(39, 0, 0, {6, 1, 0x40, 0x80}), hevc_nal(0)})));  // recovery
    EXPECT_FALSE(packets.is_droppable(length_prefixed({hevc_nal(0), hevc_nal(1)})));
    EXPECT_FALSE(packets.is_droppable(length_prefixed({hevc_nal(0, 0, 1)})));  // another layer
    EXPECT_FALSE(packets.is_droppable(length_prefixed({hevc_nal(34, 0, 0, {0x10}), hevc_nal(0)})));
}

// With temporal sub-layers, a sub-layer non-reference picture may still be a reference for the
// layers above it: only those of the top layer are droppable.
TEST(NonReferencePackets, HevcLowerSubLayersStayDecoded) {
    NonReferencePackets packets(BitstreamKind::hevc, annex_b({hevc_sps(1)}));
    EXPECT_FALSE(packets.is_droppable(annex_b({hevc_nal(0, 0)})));
    EXPECT_TRUE(packets.is_droppable(annex_b({hevc_nal(0, 1)})));
    NonReferencePackets unknown(BitstreamKind::hevc, {});
    EXPECT_FALSE(unknown.is_droppable(annex_b({hevc_nal(0, 0)})));
}

TEST(NonReferencePackets, Mpeg2BFramesOnly) {
    const NonReferencePackets none;
    EXPECT_FALSE(none.supported());
    NonReferencePackets packets(BitstreamKind::mpeg12, {});
    EXPECT_TRUE(packets.is_droppable(mpeg2_picture(3)));
    EXPECT_TRUE(packets.is_droppable(mpeg2_picture(3, 3, {0, 0, 1, 0xB2, 'c', 'c'})));  // user data
    EXPECT_FALSE(packets.is_droppable(mpeg2_picture(1)));
    EXPECT_FALSE(packets.is_droppable(mpeg2_picture(2)));
    EXPECT_FALSE(packets.is_droppable(mpeg2_picture(3, 1)));  // a field
    EXPECT_FALSE(packets.is_droppable(mpeg2_picture(3, 3, {0, 0, 1, 0xB3, 0x2D, 0x02})));
    EXPECT_FALSE(packets.is_droppable(mpeg2_picture(3, 3, {0, 0, 1, 0xB8, 0x00, 0x08})));
    Bytes with_matrix = mpeg2_picture(3);
    with_matrix.insert(with_matrix.end(), {0, 0, 1, 0xB5, 0x38, 0x00, 0x00});  // quant matrices
    EXPECT_FALSE(packets.is_droppable(with_matrix));
    EXPECT_FALSE(packets.is_droppable(Bytes{0, 0, 1, 0x01, 0x12}));  // a slice with no picture
}

// ---------------------------------------------------------------------------------------------
// Real encodes

struct Packets {
    std::set<std::int64_t> all;
    std::set<std::int64_t> droppable;
};

BitstreamKind kind_of(AVCodecID id) {
    switch (id) {
        case AV_CODEC_ID_H264:
            return BitstreamKind::h264;
        case AV_CODEC_ID_HEVC:
            return BitstreamKind::hevc;
        case AV_CODEC_ID_MPEG2VIDEO:
            return BitstreamKind::mpeg12;
        default:
            return BitstreamKind::other;
    }
}

// Every video packet's timestamp, and those of the droppable ones; with `discard`, the
// timestamps of the pictures a decoder discarding non-reference pictures still gives back.
Packets classify(const fs::path& path, std::set<std::int64_t>* decoded_under_discard) {
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(input, nullptr) < 0) {
        throw std::runtime_error("Cannot open " + path.string());
    }
    const int stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodecParameters* parameters = input->streams[stream]->codecpar;
    NonReferencePackets detector(
        kind_of(parameters->codec_id),
        {parameters->extradata, static_cast<std::size_t>(parameters->extradata_size)});
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, parameters);
    decoder->thread_count = 1;
    decoder->skip_frame = AVDISCARD_NONREF;
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();
    Packets packets;
    const auto drain = [&] {
        while (avcodec_receive_frame(decoder, picture) >= 0) {
            decoded_under_discard->insert(picture->pts);
        }
    };
    while (av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == stream) {
            packets.all.insert(packet->pts);
            if (detector.is_droppable({packet->data, static_cast<std::size_t>(packet->size)})) {
                packets.droppable.insert(packet->pts);
            }
            avcodec_send_packet(decoder, packet);
            drain();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&input);
    return packets;
}

struct Encode {
    std::string name;
    std::string file;
    std::vector<std::string> encoding;
    // Every picture the decoder discards is droppable here too (HEVC's decoder also discards
    // RASL pictures, which are never called droppable).
    bool same_as_decoder;
};

TEST(NonReferencePacketsOfRealEncodes, DroppableIsWhatTheDecoderDiscards) {
    TempDir folder;
    const fs::path source = write_numbered_source(folder.path(), 120, 24);
    const std::vector<Encode> encodes = {
        {"x264 B-pyramid, MP4",
         "h264.mp4",
         {"-c:v", "libx264", "-preset", "medium", "-x264-params", "bframes=3:b-pyramid=normal"},
         true},
        {"x264 open groups, MPEG-TS",
         "h264.ts",
         {"-c:v", "libx264", "-x264-params", "keyint=30:bframes=3:open-gop=1"},
         true},
        {"x265, MKV",
         "hevc.mkv",
         {"-c:v", "libx265", "-x265-params", "log-level=none:keyint=30:bframes=4"},
         false},
        {"x265 temporal sub-layers, MPEG-TS",
         "layers.ts",
         {"-c:v", "libx265", "-x265-params",
          "log-level=none:keyint=30:bframes=4:temporal-layers=1"},
         false},
        {"MPEG-2, MPEG-TS", "mpeg2.ts", {"-c:v", "mpeg2video", "-bf", "2", "-g", "15"}, true},
    };
    for (const Encode& encode : encodes) {
        SCOPED_TRACE(encode.name);
        const fs::path path = folder / encode.file;
        std::vector<std::string> args = {"-i", source.string(), "-an"};
        args.insert(args.end(), encode.encoding.begin(), encode.encoding.end());
        args.push_back(path.string());
        if (!run_ffmpeg(args)) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        std::set<std::int64_t> decoded;
        const Packets packets = classify(path, &decoded);
        EXPECT_GT(packets.droppable.size(), packets.all.size() / 5);
        std::set<std::int64_t> discarded;
        for (const std::int64_t pts : packets.all) {
            if (decoded.count(pts) == 0) {
                discarded.insert(pts);
            }
        }
        for (const std::int64_t pts : packets.droppable) {
            EXPECT_EQ(discarded.count(pts), 1U) << "droppable, but decoded: " << pts;
        }
        if (encode.same_as_decoder) {
            EXPECT_EQ(packets.droppable, discarded);
        }
    }
}

}  // namespace
}  // namespace tondoreel::testing
