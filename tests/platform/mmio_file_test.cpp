// Multimedia file I/O: RIFF chunk walks on disk and memory files, the
// buffered-read protocol of direct buffer access, chunk writing, and the
// failures of bad files.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string Le32(std::uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}

// A chunk with its pad byte; `size` overrides the size field.
std::string Chunk(const std::string& id, const std::string& data, std::int64_t size = -1) {
  std::string c =
      id + Le32(size < 0 ? static_cast<std::uint32_t>(data.size()) : static_cast<std::uint32_t>(size)) + data;
  if (data.size() % 2 == 1) c += '\0';
  return c;
}

std::string Riff(const std::string& type, const std::string& body, std::int64_t size = -1) {
  return "RIFF" +
         Le32(size < 0 ? static_cast<std::uint32_t>(body.size() + 4) : static_cast<std::uint32_t>(size)) +
         type + body;
}

class Mmio : public ::testing::Test {
 protected:
  void SetUp() override {
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    saved_ = saved;
    char tmpl[] = "/tmp/mmio_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    ASSERT_EQ(chdir(root_.c_str()), 0);
  }
  void TearDown() override {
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

  // The same bytes as a disk file and as a memory file.
  std::vector<std::pair<const char*, std::function<HMMIO()>>> Openers(const std::string& bytes) {
    Write("walk.wav", bytes);
    memory_ = bytes;
    return {
        {"disk", [] { return mmioOpenA(const_cast<LPSTR>("WALK.WAV"), nullptr, MMIO_ALLOCBUF | MMIO_READ); }},
        {"memory", [this] {
           MMIOINFO info{};
           info.fccIOProc = FOURCC_MEM;
           info.pchBuffer = memory_.data();
           info.cchBuffer = static_cast<LONG>(memory_.size());
           return mmioOpenA(nullptr, &info, MMIO_ALLOCBUF | MMIO_READ);
         }}};
  }

  std::string saved_;
  std::string root_;
  std::string memory_;
};

TEST_F(Mmio, DescendFindsChunksPastOthersAndPadBytesWithinTheParent) {
  // LIST (odd, padded) | "fmt " | odd junk | "data", then a chunk behind
  // the RIFF form's end.
  const std::string body = Chunk("LIST", "INFOx") + Chunk("fmt ", std::string(16, 'f')) +
                           Chunk("junk", "abc") + Chunk("data", "123456");
  const std::string bytes = Riff("WAVE", body) + Chunk("tail", "zz");
  for (auto& [kind, open] : Openers(bytes)) {
    SCOPED_TRACE(kind);
    HMMIO h = open();
    ASSERT_NE(h, nullptr);
    MMCKINFO riff{};
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(riff.ckid, FOURCC_RIFF);
    EXPECT_EQ(riff.fccType, mmioFOURCC('W', 'A', 'V', 'E'));
    EXPECT_EQ(riff.cksize, body.size() + 4);
    EXPECT_EQ(riff.dwDataOffset, 8u);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 12);  // behind the form type

    MMCKINFO fmt{};
    fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
    ASSERT_EQ(mmioDescend(h, &fmt, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    EXPECT_EQ(fmt.cksize, 16u);
    EXPECT_EQ(fmt.dwDataOffset, 12u + 8 + 6 + 8);
    EXPECT_EQ(fmt.dwFlags, 0u);
    ASSERT_EQ(mmioAscend(h, &fmt, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), static_cast<LONG>(fmt.dwDataOffset + 16));

    MMCKINFO data{};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    EXPECT_EQ(data.dwDataOffset, fmt.dwDataOffset + 16 + 8 + 4 + 8);
    char got[7] = {};
    EXPECT_EQ(mmioRead(h, got, 6), 6);
    EXPECT_STREQ(got, "123456");

    // A list by its type, searched again from the form's start.
    ASSERT_EQ(mmioSeek(h, 12, SEEK_SET), 12);
    MMCKINFO list{};
    list.fccType = mmioFOURCC('I', 'N', 'F', 'O');
    ASSERT_EQ(mmioDescend(h, &list, &riff, MMIO_FINDLIST), MMSYSERR_NOERROR);
    EXPECT_EQ(list.ckid, FOURCC_LIST);
    EXPECT_EQ(list.cksize, 5u);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 24);  // behind the list type

    // The search stops at the parent's end, and at the file's end.
    ASSERT_EQ(mmioSeek(h, 12, SEEK_SET), 12);
    MMCKINFO tail{};
    tail.ckid = mmioFOURCC('t', 'a', 'i', 'l');
    EXPECT_EQ(mmioDescend(h, &tail, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
    ASSERT_EQ(mmioSeek(h, 12, SEEK_SET), 12);
    EXPECT_EQ(mmioDescend(h, &tail, nullptr, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    MMCKINFO none{};
    none.ckid = mmioFOURCC('n', 'o', 'n', 'e');
    ASSERT_EQ(mmioSeek(h, 12, SEEK_SET), 12);
    EXPECT_EQ(mmioDescend(h, &none, nullptr, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
  }
}

TEST_F(Mmio, SizesThatOverflowOrRunPastTheEndFindNothing) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      // A size near 4 GiB must not wrap round to an earlier offset.
      {"huge chunk", Riff("WAVE", "junk" + Le32(0xFFFFFFF7u) + Chunk("data", "12"))},
      {"huge form", Riff("WAVE", Chunk("junk", "ab"), 0xFFFFFFFFu)},
      {"cut header", Riff("WAVE", "dat")},
      {"no header", "RIF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& [kind, open] : Openers(c.bytes)) {
      SCOPED_TRACE(kind);
      HMMIO h = open();
      ASSERT_NE(h, nullptr);
      MMCKINFO riff{};
      const MMRESULT first = mmioDescend(h, &riff, nullptr, 0);
      if (c.bytes.size() < 12) {
        EXPECT_EQ(first, MMIOERR_CHUNKNOTFOUND);
      } else {
        ASSERT_EQ(first, MMSYSERR_NOERROR);
        MMCKINFO data{};
        data.ckid = mmioFOURCC('d', 'a', 't', 'a');
        EXPECT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
      }
      mmioClose(h, 0);
    }
  }
}

TEST_F(Mmio, DirectBufferReadsRefillUntilTheBufferStaysEmpty) {
  std::string bytes(20000, '\0');
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<char>(i * 7 + i / 256);
  for (auto& [kind, open] : Openers(bytes)) {
    SCOPED_TRACE(kind);
    HMMIO h = open();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(mmioSeek(h, 3, SEEK_SET), 3);
    MMIOINFO info{};
    ASSERT_EQ(mmioGetInfo(h, &info, 0), MMSYSERR_NOERROR);
    std::string got;
    int refills = 0;
    for (;;) {
      if (info.pchNext == info.pchEndRead) {
        ASSERT_EQ(mmioAdvance(h, &info, MMIO_READ), MMSYSERR_NOERROR);
        if (info.pchNext == info.pchEndRead) break;  // the end of the file
        ++refills;
      }
      got += *info.pchNext++;
    }
    EXPECT_EQ(got, bytes.substr(3));
    if (std::string(kind) == "disk") {
      EXPECT_EQ(refills, 3);  // 8 KiB at a time
    }
    ASSERT_EQ(mmioSetInfo(h, &info, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 20000);
    EXPECT_EQ(mmioRead(h, got.data(), 10), 0);
    // Handing back a position mid-buffer moves the file there.
    ASSERT_EQ(mmioSeek(h, 100, SEEK_SET), 100);
    ASSERT_EQ(mmioGetInfo(h, &info, 0), MMSYSERR_NOERROR);
    if (info.pchNext == info.pchEndRead) {
      ASSERT_EQ(mmioAdvance(h, &info, MMIO_READ), MMSYSERR_NOERROR);
    }
    info.pchNext += 5;
    ASSERT_EQ(mmioSetInfo(h, &info, 0), MMSYSERR_NOERROR);
    char c = 0;
    ASSERT_EQ(mmioRead(h, &c, 1), 1);
    EXPECT_EQ(c, bytes[105]);
    mmioClose(h, 0);
  }
}

TEST_F(Mmio, WrittenChunksGetTheirSizesPadBytesAndBufferFlushes) {
  HMMIO h = mmioOpenA(const_cast<LPSTR>("out.wav"), nullptr, MMIO_ALLOCBUF | MMIO_READWRITE | MMIO_CREATE);
  ASSERT_NE(h, nullptr);
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), MMSYSERR_NOERROR);
  EXPECT_EQ(riff.dwDataOffset, 8u);
  EXPECT_EQ(riff.dwFlags, static_cast<DWORD>(MMIO_DIRTY));
  MMCKINFO odd{};
  odd.ckid = mmioFOURCC('o', 'd', 'd', ' ');
  ASSERT_EQ(mmioCreateChunk(h, &odd, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioWrite(h, "abc", 3), 3);
  ASSERT_EQ(mmioAscend(h, &odd, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(odd.cksize, 3u);

  // Direct buffer writes across more than one buffer.
  MMCKINFO data{};
  data.ckid = mmioFOURCC('d', 'a', 't', 'a');
  ASSERT_EQ(mmioCreateChunk(h, &data, 0), MMSYSERR_NOERROR);
  MMIOINFO info{};
  ASSERT_EQ(mmioGetInfo(h, &info, 0), MMSYSERR_NOERROR);
  std::string payload(10001, '\0');
  for (size_t i = 0; i < payload.size(); i++) payload[i] = static_cast<char>('A' + i % 26);
  for (char c : payload) {
    if (info.pchNext == info.pchEndWrite) {
      info.dwFlags |= MMIO_DIRTY;
      ASSERT_EQ(mmioAdvance(h, &info, MMIO_WRITE), MMSYSERR_NOERROR);
    }
    *info.pchNext++ = c;
  }
  info.dwFlags |= MMIO_DIRTY;
  ASSERT_EQ(mmioSetInfo(h, &info, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioAscend(h, &data, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioAscend(h, &riff, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);

  const std::string expected = Riff("WAVE", Chunk("odd ", "abc") + Chunk("data", payload));
  EXPECT_EQ(ReadBack("out.wav"), expected);
}

TEST_F(Mmio, BadOpensAndHandlesFailWithTheirCodes) {
  MMIOINFO info{};
  EXPECT_EQ(mmioOpenA(const_cast<LPSTR>("missing.wav"), &info, MMIO_READ), nullptr);
  EXPECT_EQ(info.wErrorRet, static_cast<UINT>(MMIOERR_FILENOTFOUND));
  Write("present.wav", "RIFF");
  EXPECT_EQ(mmioOpenA(const_cast<LPSTR>("present.wav"), nullptr, MMIO_RWMODE), nullptr);
  // Unbuffered files have no buffer to advance.
  HMMIO h = mmioOpenA(const_cast<LPSTR>("Present.WAV"), nullptr, MMIO_READ);
  ASSERT_NE(h, nullptr);
  MMIOINFO state{};
  ASSERT_EQ(mmioGetInfo(h, &state, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(state.pchBuffer, nullptr);
  EXPECT_EQ(mmioAdvance(h, &state, MMIO_READ), static_cast<MMRESULT>(MMIOERR_UNBUFFERED));
  char got[8] = {};
  EXPECT_EQ(mmioRead(h, got, 8), 4);
  EXPECT_EQ(mmioWrite(h, "x", 1), -1);  // opened for reading
  ASSERT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
  // A closed handle is refused, not followed.
  EXPECT_EQ(mmioClose(h, 0), static_cast<MMRESULT>(MMSYSERR_INVALHANDLE));
  EXPECT_EQ(mmioRead(h, got, 1), -1);
  // The executable has no resources.
  EXPECT_EQ(FindResourceA(nullptr, "Decide.wav", "WAVE"), nullptr);
}

}  // namespace
