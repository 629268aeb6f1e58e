// brevano-tool rle, lzh and qfd, run as separate processes.
#include "tests/support/test_support.h"
#include "tests/tools/tool_fixture.h"
#include "foundation/save_temp.h"
#include "app/editor/window.h"
#include "controls/img_list.h"
#include "document/doc_ops.h"
#include "document/picture_store.h"
#include "editor/obj_viewer.h"
#include "editor/template_text.h"
#include "foundation/language_texts.h"
#include "imaging/jpeg_codec.h"
#include "platform/notebook.h"
#include "tests/support/bitmap_support.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <string>

namespace {

using testsupport::TempDir;

using toolfixture::ToolPath;
using toolfixture::Q;

// Runs the tool on files made in a temporary folder and judges it by exit code, printed text and
// written files. Tool() fills one TRun per run; exit code 1 stands for work that failed and 2 for
// a command line that was refused. The damage tests first make a good sample, then use I32At and
// PageBlockAt to find the bytes to spoil. Two tests also use the program's own code in this
// process: one compares an editor's page with the tool's render of the saved file, the other holds
// a save open while the tool saves into the same folder.
struct TRun {
  int Code = -1;
  std::string Out, Err;
};

// Points HOME at the test's folder so the run does not depend on the user's own data.
// XDG_DATA_HOME has to go as well, because by the XDG convention it takes precedence over the
// default below HOME. Both output streams are read after the process has ended.
TRun Tool(const QStringList& args, const TempDir& home) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString(home.Path().string()));
  env.remove("XDG_DATA_HOME");
  p.setProcessEnvironment(env);
  p.start(ToolPath(), args);
  p.waitForFinished(120000);
  return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

// The search moves on by one character after a hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(DocFileTools, PackAndUnpackRoundTrip) {
  TempDir dir;
  std::string data(200000, '\0');
  std::mt19937 rng(1);
  // Blocks of 1000 bytes: 500 zeros, then 500 values from 0 to 6. Byte 499 is 0 and byte 500 comes
  // from the generator, so the codecs meet both long runs and noise. The fixed seed gives the same
  // data on each run.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 1000 < 500 ? 0 : rng() % 7);
  testsupport::WriteFileBytes(dir / "in.bin", data);
  for (const char* codec : {"rle", "lzh"}) {
    SCOPED_TRACE(codec);
    EXPECT_EQ(Tool({codec, "pack", Q(dir / "in.bin"), Q(dir / "packed")}, dir).Code, 0);
    const TRun unpack = Tool({codec, "unpack", Q(dir / "packed"), Q(dir / "out.bin")}, dir);
    EXPECT_EQ(unpack.Code, 0);
    // The printed size is that of the unpacked data, the 200000 bytes written above.
    EXPECT_NE(unpack.Out.find("out: 200000"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "out.bin"), data);
    // A limit below the data's size is refused.
    EXPECT_EQ(Tool({codec, "unpack", Q(dir / "packed"), Q(dir / "out2.bin"), "1000"}, dir).Code, 1);
    // An unknown verb is a usage error, code 2, unlike the refused limit before it, which is code
    // 1.
    EXPECT_EQ(Tool({codec, "squash", Q(dir / "in.bin"), Q(dir / "x")}, dir).Code, 2);
  }
  // Both codecs wrote to the same "packed" file, so after the loop it holds the output of the last
  // one, lzh. Changing the order of the codec list would put run-length data here and break the
  // expected LZH error.
  testsupport::WriteFileBytes(dir / "cut.lzh", testsupport::ReadFileBytes(dir / "packed").substr(0, 100));
  const TRun cut = Tool({"lzh", "unpack", Q(dir / "cut.lzh"), Q(dir / "o")}, dir);
  EXPECT_EQ(cut.Code, 1);
  EXPECT_NE(cut.Err.find("error: LZH"), std::string::npos);
}

// A damaged run-length record fails before any room is made for it, also
// when the limit allows 2 GB: the tool runs with a small data segment.
TEST(DocFileTools, DamagedRunLengthRecordFailsWithoutItsLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory counts as data";
#endif
  TempDir dir;
  const struct {
    const char* what;
    // The bytes hold zeros, so the strings are built with an explicit length; from a plain literal
    // they would end at the first zero.
    std::string bytes;
  } cases[] = {
      {"an empty record", std::string(2, '\0')},
      {"a table entry past the data", std::string("\x06\x00\x04\x00\x07\x04\x09\x00", 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFileBytes(dir / "bad.rle", c.bytes);
    QProcess p;
    // The modifier runs in the child between fork and exec, so the limit binds the tool and not
    // the test process. 256 << 20 is 268,435,456 bytes, an eighth of the 2,147,483,647 given as
    // the unpack limit. A tool that reserved room for the whole limit could not get it and would
    // not reach the expected message.
    p.setChildProcessModifier([] {
      const struct rlimit r{rlim_t{256} << 20, rlim_t{256} << 20};
      ::setrlimit(RLIMIT_DATA, &r);
    });
    p.start(ToolPath(), {"rle", "unpack", Q(dir / "bad.rle"), Q(dir / "out.bin"), "2147483647"});
    ASSERT_TRUE(p.waitForFinished(60000));
    // Checked before the code, because the exit code means nothing if the process crashed.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_NE(p.readAllStandardError().toStdString().find("error: damaged run-length data"), std::string::npos);
  }
}

TEST(DocFileTools, QfdSampleInfoAndRoundTrip) {
  TempDir dir;
  // Without options the sample has three pages, three pictures and compression 2. The second
  // sample below, made with --pages 1 and --rle, shows 1 for all three.
  const TRun make = Tool({"qfd", "make-sample", Q(dir / "sample.qfd")}, dir);
  ASSERT_EQ(make.Code, 0) << make.Err;
  const TRun info = Tool({"qfd", "info", Q(dir / "sample.qfd")}, dir);
  ASSERT_EQ(info.Code, 0);
  for (const char* line : {"magic: QFDa\n", "version: v3.1\n", "page count: 3\n", "picture count: 3\n",
                           "compression: 2\n", "trailer: yes\n"})
    EXPECT_NE(info.Out.find(line), std::string::npos) << line;
  EXPECT_EQ(Count(info.Out, "block: page"), 3u);
  EXPECT_EQ(Count(info.Out, "block: picture"), 3u);
  ASSERT_EQ(Tool({"qfd", "make-sample", Q(dir / "small.qfd"), "--pages", "1", "--rle", "--preview", "30x15"}, dir).Code,
            0);
  const TRun small = Tool({"qfd", "info", Q(dir / "small.qfd")}, dir);
  for (const char* line : {"page count: 1\n", "picture count: 1\n", "compression: 1\n", "size=30x15 "})
    EXPECT_NE(small.Out.find(line), std::string::npos) << line;
  // Refused preview sizes: a zero width, a width of 301, text after the height, and a width
  // without a height. Like the page count of 4 below, they are usage errors, so the code is 2.
  for (const char* bad : {"0x15", "301x10", "30x15x", "30"})
    EXPECT_EQ(Tool({"qfd", "make-sample", Q(dir / "x.qfd"), "--preview", bad}, dir).Code, 2) << bad;
  EXPECT_EQ(Tool({"qfd", "make-sample", Q(dir / "x.qfd"), "--pages", "4"}, dir).Code, 2);

  // Reads the design and writes it again; the copy must list as many page and picture blocks as
  // the sample.
  const TRun trip = Tool({"qfd", "roundtrip", Q(dir / "sample.qfd"), Q(dir / "again.qfd")}, dir);
  ASSERT_EQ(trip.Code, 0) << trip.Err;
  const TRun again = Tool({"qfd", "info", Q(dir / "again.qfd")}, dir);
  EXPECT_EQ(Count(again.Out, "block: page"), 3u);
  EXPECT_EQ(Count(again.Out, "block: picture"), 3u);
  // Same size: only the header's random number may differ.
  EXPECT_EQ(std::filesystem::file_size(dir / "again.qfd"), std::filesystem::file_size(dir / "sample.qfd"));

  // The file begins with QFD but has no known version after it. The info command still prints what
  // it found, "version: unknown", and exits with 1.
  testsupport::WriteFileBytes(dir / "junk.qfd", "QFDzzzz");
  const TRun junk = Tool({"qfd", "info", Q(dir / "junk.qfd")}, dir);
  EXPECT_EQ(junk.Code, 1);
  EXPECT_NE(junk.Out.find("version: unknown"), std::string::npos);
  EXPECT_EQ(Tool({"qfd", "roundtrip", Q(dir / "junk.qfd"), Q(dir / "x.qfd")}, dir).Code, 1);
  EXPECT_EQ(Tool({"qfd"}, dir).Code, 2);
}

}  // namespace

// The three-page sample gives nine lines of output, three of them with a slot0 entry. The text
// check includes Hangul, so it also covers the way from the stored text to UTF-8 output. A file
// that can't be read gives 1, a missing file argument 2.
TEST(DocFileTools, QfdObjectsListsTextsAndPictureNames) {
  TempDir dir;
  ASSERT_EQ(Tool({"qfd", "make-sample", Q(dir / "sample.qfd")}, dir).Code, 0);
  const TRun objects = Tool({"qfd", "objects", Q(dir / "sample.qfd")}, dir);
  ASSERT_EQ(objects.Code, 0) << objects.Err;
  EXPECT_EQ(Count(objects.Out, "\n"), 9u) << objects.Out;
  EXPECT_NE(objects.Out.find("page 1 obj 1 Text hint=Obj text=\"Summer 2021 여름\""), std::string::npos) << objects.Out;
  EXPECT_EQ(Count(objects.Out, " slot0="), 3u) << objects.Out;
  testsupport::WriteFileBytes(dir / "junk.qfd", "QFDzzzz");
  EXPECT_EQ(Tool({"qfd", "objects", Q(dir / "junk.qfd")}, dir).Code, 1);
  EXPECT_EQ(Tool({"qfd", "objects"}, dir).Code, 2);
}

TEST(DocFileTools, QfdRenderWritesEveryPageAtItsMillimetreSize) {
  TempDir dir;
  ASSERT_EQ(Tool({"qfd", "make-sample", Q(dir / "sample.qfd")}, dir).Code, 0);
  const TRun all = Tool({"qfd", "render", Q(dir / "sample.qfd"), Q(dir / "pages"), "--all"}, dir);
  ASSERT_EQ(all.Code, 0) << all.Err;
  // File names count pages from 1, while --page counts from 0: page001.png is page 0.
  for (const char* name : {"page001.png", "page002.png", "page003.png"}) {
    QImage page(QString::fromStdString((dir / "pages" / name).string()));
    // 400 / 25.4 * 216 is 3401.6 and 200 / 25.4 * 216 is 1700.8, so the sizes are rounded to the
    // nearest pixel, not cut off.
    EXPECT_EQ(page.size(), QSize(3402, 1701)) << name;  // 400 x 200 mm at 216 dpi
  }
  const TRun small = Tool({"qfd", "render", Q(dir / "sample.qfd"), Q(dir / "p.png"), "--page", "2", "--dpi", "30",
                           "--small"},
                          dir);
  ASSERT_EQ(small.Code, 0) << small.Err;
  // At 30 dpi the same page is 472.4 x 236.2 pixels, which rounds to 472 x 236.
  EXPECT_EQ(QImage(QString::fromStdString((dir / "p.png").string())).size(), QSize(472, 236));
  // The sample's pages are 0 to 2. Page 3 is a well-formed number that this file doesn't have, so
  // the code is 1; a dpi of 0 is refused as an argument with 2.
  EXPECT_EQ(Tool({"qfd", "render", Q(dir / "sample.qfd"), Q(dir / "p.png"), "--page", "3"}, dir).Code, 1);
  EXPECT_EQ(Tool({"qfd", "render", Q(dir / "sample.qfd"), Q(dir / "p.png"), "--dpi", "0"}, dir).Code, 2);
}

TEST(DocFileTools, QfdThumbAndCheck) {
  TempDir dir;
  ASSERT_EQ(Tool({"qfd", "make-sample", Q(dir / "sample.qfd")}, dir).Code, 0);
  const TRun thumb = Tool({"qfd", "thumb", Q(dir / "sample.qfd"), Q(dir / "t.png"), "--page", "1", "--max", "150"}, dir);
  ASSERT_EQ(thumb.Code, 0) << thumb.Err;
  // --max bounds the longer side: the 400 x 200 mm page keeps its 2:1 shape and becomes 150 x 75.
  EXPECT_EQ(QImage(QString::fromStdString((dir / "t.png").string())).size(), QSize(150, 75));
  const TRun check = Tool({"qfd", "check", Q(dir / "sample.qfd")}, dir);
  ASSERT_EQ(check.Code, 0) << check.Err;
  EXPECT_NE(check.Out.find("complete: yes"), std::string::npos) << check.Out;
  EXPECT_EQ(Tool({"qfd", "check", Q(dir / "missing.qfd")}, dir).Code, 1);
}

namespace {

// Copies the four bytes because offsets in the file need not be aligned for an int32_t. The value
// is taken in the byte order of the machine. There is no range check: at + 4 must not pass the end
// of s.
int32_t I32At(const std::string& s, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// Offset of page block i of a current design, from the stored lengths.
size_t PageBlockAt(const std::string& s, int32_t i) {
  // The part at 1828 has an 8-byte head whose second integer, at 1832, is the length of what
  // follows. The sum is the offset of the next block.
  const size_t preview = 1828 + 8 + static_cast<size_t>(I32At(s, 1832));
  // This block has a 20-byte head with its data length at +16. Page block 0 starts right behind
  // the data.
  size_t at = preview + 20 + static_cast<size_t>(I32At(s, preview + 16));
  for (; i > 0; --i) {
    // A page block is a 20-byte head, a first part whose length is at +16, then a 4-byte length
    // and a second part. With a block at 5000, a first length of 300 and a second of 1000, len is
    // 5320 and the next block starts at 6324. If i is the page count, the walk ends just behind
    // the last page, where the picture blocks begin.
    const size_t len = at + 20 + static_cast<size_t>(I32At(s, at + 16));
    at = len + 4 + static_cast<size_t>(I32At(s, len));
  }
  return at;
}

}  // namespace

// Three damaged copies of sample designs, each tried with every qfd
// subcommand that reads a design: none exits 0 or calls the design
// complete. Behind 4 KB of zeros across the preview's end and page 0's head,
// pages 1-2 and the three pictures are read.
TEST(DocFileTools, EveryQfdCommandReportsADamagedDesign) {
  TempDir dir;
  ASSERT_EQ(Tool({"qfd", "make-sample", Q(dir / "three.qfd")}, dir).Code, 0);
  ASSERT_EQ(Tool({"qfd", "make-sample", Q(dir / "one.qfd"), "--pages", "1"}, dir).Code, 0);
  const std::string three = testsupport::ReadFileBytes(dir / "three.qfd");
  const std::string one = testsupport::ReadFileBytes(dir / "one.qfd");
  std::string zeroed = three;
  const size_t page0 = PageBlockAt(three, 0);
  // A page block starts with this value. The check proves that the walk over the stored lengths
  // landed on a block before bytes around it are overwritten.
  ASSERT_EQ(I32At(three, page0), 0x00100000);
  // The zeros reach 2048 bytes into page 0, so page 1 has to start later than that. Otherwise its
  // head would be lost too and the counts expected below would not hold.
  ASSERT_GT(PageBlockAt(three, 1), page0 + 2048);
  // Clears the bytes from page0 - 2048 up to page0 + 2047: half before the page block and half in
  // it.
  std::fill_n(zeroed.begin() + static_cast<long>(page0 - 2048), 4096, '\0');
  std::string flipped = one;
  // Offset of the second length in page 0's block, found as in PageBlockAt. The four bytes
  // inverted below lie halfway into the part behind it, so the stored lengths stay right and just
  // the content is wrong. Inverting changes a byte whatever its value was.
  const size_t data = PageBlockAt(one, 0) + 20 + static_cast<size_t>(I32At(one, PageBlockAt(one, 0) + 16));
  const size_t middle = data + 4 + static_cast<size_t>(I32At(one, data)) / 2;
  for (size_t k = 0; k < 4; ++k) flipped[middle + k] = static_cast<char>(~flipped[middle + k]);
  const std::string cut = three.substr(0, three.size() - 400);  // no trailer, the last picture cut
  testsupport::WriteFileBytes(dir / "zeroed.qfd", zeroed);
  testsupport::WriteFileBytes(dir / "flipped.qfd", flipped);
  testsupport::WriteFileBytes(dir / "cut.qfd", cut);

  for (const char* name : {"zeroed.qfd", "flipped.qfd", "cut.qfd"}) {
    SCOPED_TRACE(name);
    const QString file = Q(dir / name);
    // The commands that write reuse the same output names for all three damaged files, so nothing
    // may be concluded from those files after the loop.
    const std::vector<QStringList> commands = {
        {"qfd", "info", file},
        {"qfd", "check", file},
        {"qfd", "objects", file},
        {"qfd", "roundtrip", file, Q(dir / "again.qfd")},
        {"qfd", "render", file, Q(dir / "page.png")},
        {"qfd", "thumb", file, Q(dir / "thumb.png")},
        {"qfd", "view", file, Q(dir / "view.png")},
    };
    for (const QStringList& command : commands) {
      SCOPED_TRACE(command[1].toStdString());
      const TRun run = Tool(command, dir);
      EXPECT_EQ(run.Code, 1) << run.Out << run.Err;
      EXPECT_EQ(run.Out.find("complete: yes"), std::string::npos) << run.Out;
      // The word "damaged: " is expected on the error stream, so that output on the standard
      // stream stays apart from it.
      EXPECT_NE(run.Err.find("damaged: "), std::string::npos) << run.Err;
    }
  }
  const TRun info = Tool({"qfd", "info", Q(dir / "zeroed.qfd")}, dir);
  // The lost page still counts among the three pages. The pages behind it therefore keep their
  // numbers, which the render of page 1 below depends on.
  EXPECT_NE(info.Out.find("read: pages 3, pictures 3\n"), std::string::npos) << info.Out;
  EXPECT_NE(info.Out.find("lost pages 1, lost pictures 0"), std::string::npos) << info.Out;
  EXPECT_NE(Tool({"qfd", "info", Q(dir / "flipped.qfd")}, dir).Out.find("lost pages 1"), std::string::npos);
  EXPECT_NE(Tool({"qfd", "check", Q(dir / "cut.qfd")}, dir).Out.find("complete: no"), std::string::npos);
  // Page 1 behind the zeros renders as the whole design renders it.
  ASSERT_EQ(Tool({"qfd", "render", Q(dir / "three.qfd"), Q(dir / "whole1.png"), "--page", "1", "--dpi", "30"}, dir).Code,
            0);
  // The exit code is not checked here: the design is damaged, so a render reports 1 even when the
  // page asked for is intact. The picture is what counts.
  Tool({"qfd", "render", Q(dir / "zeroed.qfd"), Q(dir / "zeroed1.png"), "--page", "1", "--dpi", "30"}, dir);
  const QImage whole(Q(dir / "whole1.png")), kept(Q(dir / "zeroed1.png"));
  // Two null images compare equal, so without this check the comparison would pass if neither file
  // could be loaded.
  ASSERT_FALSE(whole.isNull());
  EXPECT_EQ(kept, whole);
  // The whole design is no damage.
  const TRun check = Tool({"qfd", "check", Q(dir / "three.qfd")}, dir);
  EXPECT_EQ(check.Code, 0) << check.Err;
  EXPECT_EQ(check.Err.find("damaged: "), std::string::npos) << check.Err;
}

// A circle frame from the frame palette with a photo dropped into it, over a
// photo that covers the page, saved by the editor as the order saves it:
// the tool's 216 dpi render of the file is the editor's render of the page
// in memory, and opaque (around the circle the photo beneath shows, not the
// circle's square). The circle is the frame's outline: the photo's picture
// block in the file holds no mask.
TEST(DocFileTools, QfdRenderOfACircleFrameIsTheEditorsPage) {
  TempDir dir;
  InitializeDocRecords();
  InitializeLanguageTexts();
  std::string file;
  // Declared outside the editor's block, like file, because it is compared with the tool's picture
  // after the editor is gone.
  TBitmap32 shown;
  {
    TForm_Editor e(nullptr);
    e.SetBounds(0, 0, 1097, 963);
    e.OV->NewDocument(true);
    ASSERT_TRUE(LoadTemplateText(1, 3, unPix, "OBJ"));
    // The first drop below picks its frame by the number 14, so this makes sure that entry is the
    // circle.
    ASSERT_EQ(ShortStrText(PxObjTplPage->Objs[14].Name), "Circle");
    const int32_t page = PxDoc->CurPage;
    // Writes a 64 x 48 noise picture as a JPEG and returns its path. Different seeds give the two
    // photos different content.
    const auto photo = [&](const std::string& name, uint32_t seed) {
      const std::string path = (dir / name).string();
      const TBitmap32 bmp = testsupport::Noise(64, 48, seed);
      EXPECT_TRUE(SaveJpegFile(&bmp, path, 90));
      return path;
    };
    ASSERT_TRUE(e.OV->AddBackImgFile(page, photo("under.jpg", 5), PxPiPWindows));
    e.OV->Redraw(1);
    // The middle of the page rectangle in view coordinates, read after the redraw. Both drops use
    // this point, so the second one lands on the frame that the first one placed.
    const TPoint centre{int32_t((PxView.PageRect.Left + PxView.PageRect.Right) / 2),
                        int32_t((PxView.PageRect.Top + PxView.PageRect.Bottom) / 2)};
    // Fills DragInfo as the source of a drag would and calls the drop handler directly, so no
    // mouse events are needed. The photo from a file has no source control and leaves the text
    // empty.
    const auto drop = [&](const std::string& kind, const std::string& item, int32_t value, TControl* source) {
      e.DragInfo.Kind = kind;
      e.DragInfo.Items = {item};
      e.DragInfo.Value = value;
      e.DragInfo.Text = source ? "IL_02_Frame" : "";
      e.DragInfo.Source = source;
      e.OVDragDrop(&e, source, centre.X, centre.Y);
    };
    e.NB_Property->Tag = 1;  // the frame menu
    drop("ClipArt", "URL", 14, e.IL_02_Frame);
    drop("Img", photo("inside.jpg", 9), 100, nullptr);
    const TPxPageRec& p = PxDoc->Pages[page];
    // Two objects are the photo beneath and the frame. A third would mean that the second photo
    // was placed on the page and not into the frame.
    ASSERT_EQ(PageObjCount(p), 2);
    ASSERT_GE(p.Objs[1].PiPs[0].ImgID, 0) << "the photo is in the frame";
    ASSERT_GE(ObjPtsCount(p.Objs[1]), 80) << "a circle of many points";
    // The page's pictures at full size, as the output renders them.
    JpegScaleOff();
    // JPEG scaling is off for both the page change and the render and is switched on again before
    // the save. The page is drawn at 216 dpi, the resolution of the tool's render further down.
    e.OV->GoToPage(page, true, nullptr, nullptr, 1);
    e.OV->RenderPage(page, nullptr, 216, shown, "");
    JpegScaleOn();
    file = (dir / "order.qfd").string();
    ASSERT_TRUE(e.OV->SaveToFile(file, e.Previews, 2, nullptr, true));
  }
  // The photo's picture block, from the file's layout: no mask.
  const std::string bytes = testsupport::ReadFileBytes(file);
  // The integer at 213 holds the page count with all its bits inverted: a design of one page
  // stores -2, and ~(-2) is 1. Walking that many pages leads to the first picture block.
  size_t at = PageBlockAt(bytes, ~I32At(bytes, 213));
  int32_t pictures = 0;
  // The loop ends at the first block of another type or when fewer than 273 bytes remain. 273 is
  // the size of a picture block without its mask and picture data.
  for (; at + 273 <= bytes.size() && I32At(bytes, at) == 0x00200000; ++pictures) {
    const std::string name(bytes.data() + at + 9, static_cast<uint8_t>(bytes[at + 8]));
    // The mask length is at +265 and its data from +269; the picture length follows the mask, so
    // its place depends on the mask's size. With a mask of 0 and a picture of 5000 bytes the next
    // block is 5273 bytes on.
    const int32_t mask = I32At(bytes, at + 265), picture = I32At(bytes, at + 269 + static_cast<size_t>(mask));
    EXPECT_EQ(mask, 0) << name;
    EXPECT_GT(picture, 0) << name;
    at += 273 + static_cast<size_t>(mask) + static_cast<size_t>(picture);
  }
  // The photo beneath and the one in the frame. The count also shows that the loop did not stop
  // early, which would have left the mask check without effect.
  EXPECT_EQ(pictures, 2);

  const TRun render = Tool({"qfd", "render", Q(file), Q(dir / "page.png"), "--page", "0"}, dir);
  ASSERT_EQ(render.Code, 0) << render.Err;
  QImage out(Q(dir / "page.png"));
  // The sizes must agree before the loop, which reads both pictures with the same coordinates.
  ASSERT_EQ(out.width(), shown.Width());
  ASSERT_EQ(out.height(), shown.Height());
  // Gives the pixels straight, not premultiplied, 8-bit channels for the comparison.
  out = out.convertToFormat(QImage::Format_ARGB32);
  int32_t worst = 0, seeThrough = 0;
  for (int32_t y = 0; y < out.height(); ++y)
    for (int32_t x = 0; x < out.width(); ++x) {
      const QRgb a = out.pixel(x, y);
      const uint32_t b = shown.Pixel(x, y);
      seeThrough += qAlpha(a) != 255;
      // worst is the largest difference in any colour channel over the whole page. Red 120 from
      // the tool against 122 from the editor gives 2, which still passes; 123 would not.
      worst = std::max({worst, std::abs(qRed(a) - int32_t((b >> 16) & 0xFF)),
                        std::abs(qGreen(a) - int32_t((b >> 8) & 0xFF)), std::abs(qBlue(a) - int32_t(b & 0xFF))});
    }
  EXPECT_EQ(seeThrough, 0) << "the page is opaque";
  EXPECT_LE(worst, 2) << "the file draws what the editor drew";
}

namespace {

// The names are sorted because a directory is listed in no fixed order.
std::vector<std::string> HiddenNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A save killed midway (its file size limit reached) leaves the file it
// would replace as it was and its own temporary; the next save into the
// folder removes that temporary but not one that a running save holds.
TEST(DocFileTools, KilledSaveKeepsTheOldFileAndTheNextSaveClearsItsTemporary) {
  TempDir dir;
  ASSERT_EQ(Tool({"qfd", "make-sample", Q(dir / "sample.qfd")}, dir).Code, 0);
  ASSERT_EQ(Tool({"qfd", "make-sample", Q(dir / "old.qfd"), "--pages", "1"}, dir).Code, 0);
  const std::filesystem::path out = dir / "out";
  std::filesystem::create_directories(out);
  std::filesystem::copy_file(dir / "old.qfd", out / "design.qfd");
  const std::string old = testsupport::ReadFileBytes(out / "design.qfd");
  // Half the size of the sample, so the save into the folder cannot finish.
  const auto limit = static_cast<rlim_t>(std::filesystem::file_size(dir / "sample.qfd") / 2);

  QProcess killed;
  // Set in the child alone. A write beyond RLIMIT_FSIZE raises SIGXFSZ, which ends the process by
  // default; that is why a crash exit is expected and the tool gets no chance to tidy up.
  killed.setChildProcessModifier([limit] {
    const struct rlimit r{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
  });
  killed.start(ToolPath(), {"qfd", "roundtrip", Q(dir / "sample.qfd"), Q(out / "design.qfd")});
  ASSERT_TRUE(killed.waitForFinished(60000));
  ASSERT_EQ(killed.exitStatus(), QProcess::CrashExit);
  // The new design goes to a temporary file first, so the target still holds the bytes of the old
  // one.
  EXPECT_EQ(testsupport::ReadFileBytes(out / "design.qfd"), old);
  const std::vector<std::string> left = HiddenNames(out);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(IsSaveTempName(left[0])) << left[0];
  // The temporary was filled exactly up to the limit before the process was ended, which shows
  // that the save broke off in the middle of writing.
  EXPECT_EQ(std::filesystem::file_size(out / left[0]), limit);

  // A save of this process that is still running into the same folder.
  TSaveTemp running((out / "other.qfd").string());
  ASSERT_TRUE(running.Valid());
  const TRun next = Tool({"qfd", "roundtrip", Q(dir / "sample.qfd"), Q(out / "design.qfd")}, dir);
  ASSERT_EQ(next.Code, 0) << next.Err;
  EXPECT_EQ(std::filesystem::file_size(out / "design.qfd"), std::filesystem::file_size(dir / "sample.qfd"));
  // One name is left, that of the save still running. The temporary of the killed save is gone,
  // and the finished save left none of its own.
  EXPECT_EQ(HiddenNames(out), std::vector<std::string>{std::filesystem::path(running.Name()).filename().string()});
}

}  // namespace
