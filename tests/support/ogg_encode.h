// Ogg Vorbis streams for the tests and benchmarks that decode them, written
// with libvorbis's own encoder.
#pragma once

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <string>

// Appends one stream of `frames` sample frames at `rate` Hz to *out;
// sample(frame, channel) gives each sample in [-1, 1], frame by frame and
// channel by channel. A second stream with another serial number makes a
// chained file. False when the encoder refuses the format.
template <class Sample>
bool AppendOggVorbis(std::string* out, int channels, long rate, long frames, float quality, int serial,
                     Sample sample) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page og;
  auto page = [&] {
    out->append(reinterpret_cast<char*>(og.header), og.header_len);
    out->append(reinterpret_cast<char*>(og.body), og.body_len);
  };
  while (ogg_stream_flush(&os, &og) != 0) page();
  long done = 0;
  bool eos = false;
  while (!eos) {
    // A zero-length write after the last samples marks the end of the stream.
    const long n = std::min(1024L, frames - done);
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (long i = 0; i < n; i++) {
        for (int c = 0; c < channels; c++) buf[c][i] = sample(done + i, c);
      }
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(std::max(n, 0L)));
    done += std::max(n, 0L);
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op) != 0) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          page();
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return true;
}
