// The WAV reader: chunk walks, the format it keeps, reads that stop at the
// data chunk's end, the memory reader, the write path, and every bad file
// with the failure and trace it gives.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/switches.h"
#include "lib/cdirectsound.h"

namespace {

std::string Le16(std::uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

std::string Chunk(const std::string& id, const std::string& data, std::int64_t size = -1) {
  std::string c =
      id + Le32(size < 0 ? static_cast<std::uint32_t>(data.size()) : static_cast<std::uint32_t>(size)) + data;
  if (data.size() % 2 == 1) c += '\0';
  return c;
}

std::string Riff(const std::string& body, const std::string& type = "WAVE") {
  return "RIFF" + Le32(static_cast<std::uint32_t>(body.size() + 4)) + type + body;
}

// The 16 bytes of a format, optionally followed by `tail`.
std::string Fmt(std::uint32_t tag, std::uint32_t channels, std::uint32_t rate, std::uint32_t bits,
                const std::string& tail = "") {
  const std::uint32_t align = channels * bits / 8;
  return Chunk(
      "fmt ", Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits) + tail);
}

class WaveFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    saved_ = saved;
    char tmpl[] = "/tmp/sound_wave_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    ASSERT_EQ(chdir(root_.c_str()), 0);
    platform::Switches s;
    s.verbose = true;  // the traces reach standard error
    platform::SetSwitchesForTest(s);
  }
  void TearDown() override {
    platform::SetSwitchesForTest(platform::Switches());
    ASSERT_EQ(chdir(saved_.c_str()), 0);
    std::system(("rm -rf '" + root_ + "'").c_str());
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string ReadBack(const std::string& name) {
    std::ifstream in(root_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string Read(CWaveFile& w, DWORD count, HRESULT expected = S_OK) {
    std::vector<BYTE> buf(count + 1, 0xEE);
    DWORD got = 12345;
    EXPECT_EQ(w.Read(buf.data(), count, &got), expected);
    EXPECT_EQ(buf[count], 0xEE);  // nothing written past the count
    return std::string(reinterpret_cast<char*>(buf.data()), got);
  }

  std::string saved_;
  std::string root_;
};

TEST_F(WaveFile, FindsFormatAndDataAmongOtherChunksAndStopsAtTheDataEnd) {
  // A list before "fmt ", a PCM "fmt " of 18 bytes with a stray extra size,
  // an odd chunk between "fmt " and "data", and a chunk behind the data.
  Write("Mixed.wav", Riff(Chunk("LIST", "INFOisft") + Fmt(1, 2, 22050, 16, Le16(0x1234)) +
                          Chunk("junk", "xyz") + Chunk("data", "abcde") + Chunk("tail", "TAIL")));
  CWaveFile w;
  ASSERT_EQ(w.Open("mixed.WAV", NULL, WAVEFILE_READ), S_OK);
  WAVEFORMATEX* f = w.GetFormat();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(f->nChannels, 2);
  EXPECT_EQ(f->nSamplesPerSec, 22050u);
  EXPECT_EQ(f->nBlockAlign, 4);
  EXPECT_EQ(f->wBitsPerSample, 16);
  EXPECT_EQ(f->cbSize, 0);  // PCM: always 0
  EXPECT_EQ(w.GetSize(), 5u);
  ASSERT_EQ(w.ResetFile(), S_OK);
  EXPECT_EQ(Read(w, 3), "abc");
  EXPECT_EQ(Read(w, 10), "de");  // only what is left of the data
  EXPECT_EQ(Read(w, 10), "");
  ASSERT_EQ(w.ResetFile(), S_OK);
  EXPECT_EQ(Read(w, 5), "abcde");
  EXPECT_EQ(w.Close(), S_OK);
  EXPECT_EQ(w.m_hFile, nullptr);
}

TEST_F(WaveFile, OtherFormatTagsKeepTheirExtraBytes) {
  const struct {
    const char* name;
    std::uint32_t tag;
    std::string tail;
    WORD cbSize;
  } cases[] = {
      {"float", 3, Le16(0), 0},         // the 18-byte WAVEFORMATEX
      {"float in 16 bytes", 3, "", 0},  // no extra size: none read from the next chunk
      {"adpcm", 2, Le16(4) + "\x01\x02\x03\x04", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("f.wav", Riff(Fmt(c.tag, 1, 8000, 16, c.tail) + Chunk("data", "12")));
    CWaveFile w;
    ASSERT_EQ(w.Open("f.wav", NULL, WAVEFILE_READ), S_OK);
    const WAVEFORMATEX* f = w.GetFormat();
    EXPECT_EQ(f->wFormatTag, c.tag);
    EXPECT_EQ(f->cbSize, c.cbSize);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(f) + 18, c.tail.data() + 2, c.cbSize), 0);
    EXPECT_EQ(Read(w, 2), "12");
  }
}

TEST_F(WaveFile, MemoryReaderReadsOnAndStartsAgain) {
  BYTE data[6] = {'0', '1', '2', '3', '4', '5'};
  WAVEFORMATEX f{};
  CWaveFile w;
  ASSERT_EQ(w.OpenFromMemory(data, sizeof data, &f, WAVEFILE_READ), S_OK);
  EXPECT_EQ(w.GetFormat(), &f);  // borrowed
  EXPECT_EQ(w.GetSize(), 0u);
  EXPECT_EQ(Read(w, 4), "0123");
  EXPECT_EQ(Read(w, 4), "45");
  EXPECT_EQ(Read(w, 4), "");
  ASSERT_EQ(w.ResetFile(), S_OK);
  EXPECT_EQ(Read(w, 2), "01");
  CWaveFile writer;
  EXPECT_EQ(writer.OpenFromMemory(data, sizeof data, &f, WAVEFILE_WRITE), E_NOTIMPL);
  UINT wrote = 0;
  EXPECT_EQ(writer.Write(data, 1, &wrote), E_NOTIMPL);
}

// Each line of the trace output starts with the unit of the tree (no path of
// the machine that built it) and names the data file.
void ExpectTracesNaming(const std::string& err, const std::string& file) {
  EXPECT_FALSE(err.empty());
  size_t at = 0;
  while (at < err.size()) {
    const size_t end = err.find('\n', at);
    const std::string line = err.substr(at, end - at);
    EXPECT_EQ(line.rfind("src/lib/cdirectsound.cpp(", 0), 0u) << line;
    EXPECT_NE(line.find("): " + file + ": "), std::string::npos) << line;
    if (end == std::string::npos) break;
    at = end + 1;
  }
}

TEST_F(WaveFile, BadFilesFailWithTheirTraces) {
  const struct {
    const char* name;
    std::string bytes;
    const char* trace;
  } cases[] = {
      {"not RIFF", "RIFX" + Le32(4) + "WAVE", "mmioFOURCC"},
      {"not WAVE", Riff(Fmt(1, 1, 8000, 8) + Chunk("data", "1"), "AVI "), "mmioFOURCC"},
      {"too short for a header", "RIFF", "mmioDescend"},
      {"fmt of 14 bytes", Riff(Chunk("fmt ", std::string(14, '\1')) + Chunk("data", "1")),
       "sizeof(PCMWAVEFORMAT)"},
      {"no fmt", Riff(Chunk("data", "1")), "mmioDescend"},
      {"no data", Riff(Fmt(1, 1, 8000, 8)), "ResetFile"},
      {"overflowing size", Riff("junk" + Le32(0xFFFFFFF0u) + Fmt(1, 1, 8000, 8) + Chunk("data", "1")),
       "mmioDescend"},
      {"extra bytes past the end", Riff(Fmt(2, 1, 8000, 8, Le16(1000))), "mmioRead"},
      {"extra bytes past the chunk", Riff(Fmt(2, 1, 8000, 8, Le16(4) + "ab") + Chunk("data", "1234")),
       "mmioRead"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("bad.wav", c.bytes);
    CWaveFile w;
    testing::internal::CaptureStderr();
    EXPECT_EQ(w.Open("bad.wav", NULL, WAVEFILE_READ), E_FAIL);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.trace), std::string::npos) << err;
    ExpectTracesNaming(err, root_ + "/bad.wav");
  }
  // No file: the executable has no such resource either.
  CWaveFile w;
  testing::internal::CaptureStderr();
  EXPECT_EQ(w.Open("missing.wav", NULL, WAVEFILE_READ), E_FAIL);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("missing.wav: FindResource hr=E_FAIL"), std::string::npos) << err;
  ExpectTracesNaming(err, root_ + "/missing.wav");
  EXPECT_EQ(w.Open(NULL, NULL, WAVEFILE_READ), E_INVALIDARG);
  BYTE b = 0;
  DWORD got = 0;
  EXPECT_EQ(w.Read(&b, 1, &got), CO_E_NOTINITIALIZED);
  EXPECT_EQ(w.ResetFile(), CO_E_NOTINITIALIZED);
}

// Without the verbose switch the traces go where a player never looks, as
// on Windows without a debugger: nowhere.
TEST_F(WaveFile, TracesStayQuietWithoutTheVerboseSwitch) {
  platform::SetSwitchesForTest(platform::Switches());
  Write("bad.wav", "RIFX");
  for (const char* name : {"missing.wav", "bad.wav"}) {
    CWaveFile w;
    testing::internal::CaptureStderr();
    EXPECT_EQ(w.Open(name, NULL, WAVEFILE_READ), E_FAIL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
  }
}

TEST_F(WaveFile, ADataChunkClaimingMoreThanTheFileHoldsHasWhatIsThere) {
  const std::string fmt = Fmt(1, 1, 8000, 8);
  const struct {
    const char* name;
    std::uint32_t claimed;
    std::string held;
  } cases[] = {
      {"cut short", 1000, "0123456789"},
      {"256 MB in a 60-byte file", 256u << 20, "0123456789abcdef"},
      {"nothing behind the header", 4000, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("cut.wav", "RIFF" + Le32(static_cast<std::uint32_t>(4 + fmt.size() + 8) + c.claimed) + "WAVE" +
                         fmt + "data" + Le32(c.claimed) + c.held);
    CWaveFile w;
    testing::internal::CaptureStderr();
    ASSERT_EQ(w.Open("cut.wav", NULL, WAVEFILE_READ), S_OK);
    EXPECT_EQ(w.GetSize(), c.held.size());
    EXPECT_EQ(Read(w, 1000), c.held);
    EXPECT_EQ(Read(w, 1000), "");
    ASSERT_EQ(w.ResetFile(), S_OK);
    EXPECT_EQ(Read(w, 3), c.held.substr(0, 3));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

TEST_F(WaveFile, WritePathMakesAFileTheReaderReads) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = 11025;
  f.wBitsPerSample = 8;
  f.nBlockAlign = 1;
  f.nAvgBytesPerSec = 11025;
  std::string samples(9001, '\0');  // odd, and more than one mmio buffer
  for (size_t i = 0; i < samples.size(); i++) samples[i] = static_cast<char>(i % 251);
  {
    CWaveFile w;
    ASSERT_EQ(w.Open("made.wav", &f, WAVEFILE_WRITE), S_OK);
    UINT wrote = 0;
    ASSERT_EQ(w.Write(reinterpret_cast<BYTE*>(samples.data()), static_cast<UINT>(samples.size()), &wrote),
              S_OK);
    EXPECT_EQ(wrote, samples.size());
    ASSERT_EQ(w.Close(), S_OK);
  }
  const std::string fmt = Le16(1) + Le16(1) + Le32(11025) + Le32(11025) + Le16(1) + Le16(8);
  EXPECT_EQ(ReadBack("made.wav"), Riff(Chunk("fmt ", fmt) + Chunk("fact", Le32(0)) + Chunk("data", samples)));
  CWaveFile r;
  ASSERT_EQ(r.Open("made.wav", NULL, WAVEFILE_READ), S_OK);
  EXPECT_EQ(r.GetSize(), samples.size());
  EXPECT_EQ(Read(r, 10000), samples);
}

}  // namespace
