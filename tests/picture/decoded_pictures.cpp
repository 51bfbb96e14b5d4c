/*
 * Decodes the first pictures of a video through libavformat and libavcodec, and allocates blank
 * ones. Packets of the chosen video stream go into the decoder, and finished pictures move into a
 * vector of owning pointers until the wanted number is reached or the file ends. FrameFree
 * releases the frames of both functions.
 */
#include "decoded_pictures.h"

#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace tondoreel::testing {

void FrameFree::operator()(AVFrame* frame) const {
    // av_frame_free nulls the pointer it is given, here only the local copy.
    av_frame_free(&frame);
}

FramePtr make_picture(int format, int width, int height) {
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    // The buffer sizes come from format, width and height, so these must be set first.
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        throw std::runtime_error("Could not allocate a picture");
    }
    return frame;
}

std::vector<FramePtr> decode_pictures(const std::filesystem::path& path, int count) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        throw std::runtime_error("Could not open " + path.string());
    }
    // Guarded only after a successful open, since avformat_open_input frees the context itself on
    // failure.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> format_guard(
        format, [](AVFormatContext* f) { avformat_close_input(&f); });
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) {
        throw std::runtime_error("No video stream in " + path.string());
    }
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context_guard(
        context, [](AVCodecContext* c) { avcodec_free_context(&c); });
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    if (avcodec_open2(context, codec, nullptr) < 0) {
        throw std::runtime_error("Could not open the decoder of " + path.string());
    }
    std::vector<FramePtr> pictures;
    AVPacket* packet = av_packet_alloc();
    // One packet may yield no picture or several, so this takes pictures until the decoder has
    // none ready or count is reached. Each push gives the frame away, hence the new one.
    auto receive = [&] {
        FramePtr frame(av_frame_alloc());
        while (static_cast<int>(pictures.size()) < count &&
               avcodec_receive_frame(context, frame.get()) == 0) {
            pictures.push_back(std::move(frame));
            frame.reset(av_frame_alloc());
        }
    };
    while (static_cast<int>(pictures.size()) < count && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            avcodec_send_packet(context, packet);
            receive();
        }
        av_packet_unref(packet);
    }
    // A null packet starts the flush: pictures held back for reordering come out only now.
    avcodec_send_packet(context, nullptr);
    receive();
    av_packet_free(&packet);
    return pictures;
}

}  // namespace tondoreel::testing
