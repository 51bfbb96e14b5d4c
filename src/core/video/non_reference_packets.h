#pragma once

#include <cstdint>
#include <span>

namespace tondoreel {

// The coded formats whose packets can be told apart here.
enum class BitstreamKind {
    other,  // nothing is ever called a non-reference packet
    h264,
    hevc,
    mpeg12,  // MPEG-1 and MPEG-2 video
};

// Tells, from a packet's own bytes, whether it holds a picture that no other picture is
// predicted from, so that leaving it undecoded changes no other picture:
// - H.264: every slice has nal_ref_idc 0, in a stream whose sequence parameter sets are all
//   frame-only (with fields, a packet need not be a whole picture);
// - HEVC: every slice is a sub-layer non-reference picture (TRAIL_N, TSA_N, STSA_N, RADL_N) of
//   the highest sub-layer the stream's sequence parameter sets allow, on the base layer. RASL
//   pictures are never called droppable: after a seek the decoder may not show them at all;
// - MPEG-1/2: every picture is a B-picture coded as a frame.
// A packet that carries anything else that may change the decoder's state for later pictures
// (parameter sets, end of sequence, recovery points, quantiser matrices, data it cannot
// parse) is not droppable. Parameter sets are learnt from the codec's extradata and from every
// packet shown to is_droppable; until one has been seen nothing is droppable.
class NonReferencePackets {
public:
    NonReferencePackets() = default;
    NonReferencePackets(BitstreamKind kind, std::span<const std::uint8_t> extradata);

    // Whether packets of this stream can ever be droppable.
    bool supported() const { return _kind != BitstreamKind::other; }

    // Learns the parameter sets `packet` carries, and tells whether it is droppable.
    bool is_droppable(std::span<const std::uint8_t> packet);

private:
    struct Nal {
        std::span<const std::uint8_t> bytes;  // header included
    };

    bool _h264_droppable(std::span<const std::uint8_t> packet);
    bool _hevc_droppable(std::span<const std::uint8_t> packet);
    bool _mpeg12_droppable(std::span<const std::uint8_t> packet) const;
    void _learn_h264_sps(std::span<const std::uint8_t> nal);
    void _learn_hevc_sps(std::span<const std::uint8_t> nal);
    void _learn_h264_extradata(std::span<const std::uint8_t> extradata);
    void _learn_hevc_extradata(std::span<const std::uint8_t> extradata);

    BitstreamKind _kind = BitstreamKind::other;
    // Bytes of the length before each NAL unit; 0 when the stream uses start codes.
    int _length_size = 0;
    bool _sps_seen = false;
    bool _fields_possible = false;  // H.264: some SPS allows field pictures
    int _highest_sub_layer = 0;     // HEVC: the largest sps_max_sub_layers_minus1 seen
};

}  // namespace tondoreel
