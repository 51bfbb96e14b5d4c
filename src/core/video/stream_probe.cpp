#include "core/video/stream_probe.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dovi_meta.h>
#include <libavutil/frame.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>
#include <system_error>
#include <type_traits>

#include "core/video/file_input.h"

namespace tondoreel {

namespace {

// A colour tag as the file wrote it. Demuxers copy some tags into their enum fields unchecked
// (a Matroska TransferCharacteristics of 126, Primaries of 253), and decoders hand them on to
// their pictures; loading such a value through the enum's own type is undefined behaviour, so
// the field's bytes are taken as the integer they hold.
template <typename Tag>
int tag_bits(const Tag& tag) {
    static_assert(std::is_enum_v<Tag> && sizeof(Tag) == sizeof(int));
    int value = 0;
    std::memcpy(&value, &tag, sizeof value);
    return value;
}

// A value libavutil has no name for means nothing we could act on: as good as no tag.
template <typename Tag>
int known_tag(const Tag& tag, int count, const char* (*name_of)(Tag), int unspecified) {
    const int value = tag_bits(tag);
    if (value < 0 || value >= count || name_of(static_cast<Tag>(value)) == nullptr) {
        return unspecified;
    }
    return value;
}

int transfer_of(const AVColorTransferCharacteristic& tag) {
    return known_tag(tag, AVCOL_TRC_NB, av_color_transfer_name, AVCOL_TRC_UNSPECIFIED);
}

int primaries_of(const AVColorPrimaries& tag) {
    return known_tag(tag, AVCOL_PRI_NB, av_color_primaries_name, AVCOL_PRI_UNSPECIFIED);
}

int matrix_of(const AVColorSpace& tag) {
    return known_tag(tag, AVCOL_SPC_NB, av_color_space_name, AVCOL_SPC_UNSPECIFIED);
}

int range_of(const AVColorRange& tag) {
    return known_tag(tag, AVCOL_RANGE_NB, av_color_range_name, AVCOL_RANGE_UNSPECIFIED);
}

int bit_depth_of(int format) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return descriptor != nullptr && descriptor->nb_components > 0 ? descriptor->comp[0].depth : 8;
}

void take_mastering(StreamColor& color, const AVMasteringDisplayMetadata& mastering) {
    if (mastering.has_luminance != 0 && mastering.max_luminance.den != 0) {
        const double peak = av_q2d(mastering.max_luminance);
        if (peak > 0) {
            color.mastering_peak = peak;
        }
        if (mastering.min_luminance.den != 0) {
            color.mastering_black = av_q2d(mastering.min_luminance);
        }
    }
}

void take_light_level(StreamColor& color, const AVContentLightMetadata& light) {
    if (light.MaxCLL > 0) {
        color.max_content_light = static_cast<double>(light.MaxCLL);
    }
}

// What the default says where a tag says "unspecified": the picture's own tag, if it has one.
void fill_if_silent(int& value, int silent, int picture_value) {
    if (value == silent) {
        value = picture_value;
    }
}

}  // namespace

StreamColor stream_color_of(const AVStream& stream) {
    const AVCodecParameters& parameters = *stream.codecpar;
    StreamColor color;
    color.transfer = transfer_of(parameters.color_trc);
    color.primaries = primaries_of(parameters.color_primaries);
    color.matrix = matrix_of(parameters.color_space);
    color.range = range_of(parameters.color_range);
    color.bit_depth = bit_depth_of(parameters.format);
    color.width = parameters.width;
    color.height = parameters.height;
    std::size_t size = 0;
    if (const std::uint8_t* data = av_stream_get_side_data(&stream, AV_PKT_DATA_DOVI_CONF, &size);
        data != nullptr && size >= sizeof(AVDOVIDecoderConfigurationRecord)) {
        color.dolby_vision_profile =
            reinterpret_cast<const AVDOVIDecoderConfigurationRecord*>(data)->dv_profile;
    }
    if (const std::uint8_t* data =
            av_stream_get_side_data(&stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size);
        data != nullptr && size >= sizeof(AVMasteringDisplayMetadata)) {
        take_mastering(color, *reinterpret_cast<const AVMasteringDisplayMetadata*>(data));
    }
    if (const std::uint8_t* data =
            av_stream_get_side_data(&stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &size);
        data != nullptr && size >= sizeof(AVContentLightMetadata)) {
        take_light_level(color, *reinterpret_cast<const AVContentLightMetadata*>(data));
    }
    return color;
}

void complete_from_picture(StreamColor& color, const AVFrame& picture) {
    fill_if_silent(color.transfer, AVCOL_TRC_UNSPECIFIED, transfer_of(picture.color_trc));
    fill_if_silent(color.primaries, AVCOL_PRI_UNSPECIFIED, primaries_of(picture.color_primaries));
    fill_if_silent(color.matrix, AVCOL_SPC_UNSPECIFIED, matrix_of(picture.colorspace));
    fill_if_silent(color.range, AVCOL_RANGE_UNSPECIFIED, range_of(picture.color_range));
    // The pictures are what gets converted: their format decides the depth.
    color.bit_depth = bit_depth_of(picture.format);
    if (color.width <= 0 || color.height <= 0) {
        color.width = picture.width;
        color.height = picture.height;
    }
    if (!color.mastering_peak) {
        if (const AVFrameSideData* data =
                av_frame_get_side_data(&picture, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA);
            data != nullptr && data->size >= sizeof(AVMasteringDisplayMetadata)) {
            take_mastering(color, *reinterpret_cast<const AVMasteringDisplayMetadata*>(data->data));
        }
    }
    if (!color.max_content_light) {
        if (const AVFrameSideData* data =
                av_frame_get_side_data(&picture, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL);
            data != nullptr && data->size >= sizeof(AVContentLightMetadata)) {
            take_light_level(color, *reinterpret_cast<const AVContentLightMetadata*>(data->data));
        }
    }
}

std::optional<StreamColor> probe_stream_color(const std::filesystem::path& path,
                                              const ReadingStop& stop) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;  // a folder, a device, a pipe or nothing: never a stream to probe
    }
    if (stop.requested()) {
        return std::nullopt;
    }
    const FileInput input = open_file_input(path, stop);
    if (!input || stop.requested()) {
        return std::nullopt;
    }
    const int video = first_video_stream(*input);
    if (video < 0) {
        return std::nullopt;
    }
    return stream_color_of(*input->streams[video]);
}

}  // namespace tondoreel
