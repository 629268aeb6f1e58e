/*
 * Follows the background remover from its archive to the finished picture. Shell scripts in the
 * tool's place test how Remove passes arguments, reads the stages from rmbg.log and ends on
 * failure or time-out. Archives signed on the spot test what Unpack refuses. The RemoveBgShop
 * tests start a shop server, and its dialog runs fetch, install and start the tool served there,
 * which needs the server's public key in the manager before the first removal.
 */
#include "app/tools/remove_bg.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/tools/remove_bg_dialog.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_reader.h"
#include "tests/server/shop_process.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Px;

// The furthest word in the log sets the stage, and error gives the same 100 and Done as stop, so
// the value alone does not tell success. The archive name is the last path part without the query;
// the signature's address gets .sig before the query, so ?v=3 still ends it.
TEST(RemoveBgStages, LogWordsAndArchiveNames) {
  struct {
    const char* log;
    int32_t value;
    const char* name;
  } stages[] = {{"start\nmodel\nload\n", 90, "Load Image"}, {"start\nerror\n", 100, "Done"},
                {"start\nmodel\nload\nsave\nstop\n", 100, "Done"}, {"start\nmodel\n", 30, "Load Model"},
                {"", 0, "Init"}};
  for (const auto& s : stages) {
    const TRmbgStage st = StageOfLog(s.log);
    EXPECT_EQ(st.Value, s.value) << s.log;
    EXPECT_EQ(st.Name, s.name) << s.log;
  }
  EXPECT_EQ(RmbgArchiveName("http://h/tools/tool.7z?v=3"), "tool.7z");
  EXPECT_EQ(RmbgSignatureUrl("http://h/tools/tool.7z?v=3"), "http://h/tools/tool.7z.sig?v=3");
  EXPECT_EQ(RmbgArchiveName("http://h/tools/"), "");
  EXPECT_NE(RmbgArchiveName("http://h/tools/..?x"), "..");
}

// A tool folder with a stand-in script in place of an installed tool.
struct StandIn {
  testsupport::TempDir dir;
  TRMBG_Manager m;
  std::vector<TRMBG_Event> events;
  // The script runs with the tool folder as its current folder, which is why it writes rmbg.log
  // and args.txt without a path.
  explicit StandIn(const std::string& script) {
    m.SetFolder(dir.Path().string());
    testsupport::WriteFileBytes(dir / "rmbg", "#!/bin/sh\n" + script);
    chmod((dir / "rmbg").c_str(), 0700);
    testsupport::WriteFileBytes(dir / "in.jpg", "x");
    // The handler keeps this, so a StandIn must stay where it was built.
    m.OnEvent = [this](TRMBG_Manager*, const TRMBG_Event& e) { events.push_back(e); };
  }
};

TEST(RemoveBgRemover, NoLogWordsEndsWhenTheToolEnds) {
  // The log stops at start. Remove has to notice that the process is gone; its exit code 0 does
  // not count as success, and the last event still reads 100 percent, with Failed set.
  StandIn s("echo start > rmbg.log\nexit 0\n");
  EXPECT_FALSE(s.m.Remove((s.dir / "in.jpg").string(), (s.dir / "out.png").string(), 512));
  ASSERT_FALSE(s.events.empty());
  EXPECT_EQ(s.events.back().Percent, 100);
  EXPECT_TRUE(s.events.back().Failed);
}

TEST(RemoveBgRemover, HangingToolIsEndedAfterTheLimit) {
  // exec puts sleep in the shell's own process, so ending that one process ends everything. The 5
  // second bound lies well above the 600 ms limit and well below the 30 second sleep.
  StandIn s("echo start > rmbg.log\nexec sleep 30\n");
  s.m.RemoveTimeoutMs = 600;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(s.m.Remove((s.dir / "in.jpg").string(), (s.dir / "out.png").string(), 512));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_TRUE(s.events.back().Failed);
}

TEST(RemoveBgRemover, ArgumentsAndStagesReachTheTool) {
  StandIn s("echo start > rmbg.log\necho \"$1|$2|$3\" > args.txt\necho model >> rmbg.log\ncp \"$2\" \"$3\"\n"
            "echo stop >> rmbg.log\n");
  // The blank in the name shows that a path arrives as one argument. The script's cp makes the
  // output file, and its stop word ends a good run.
  const fs::path in = s.dir / "in put.jpg";
  testsupport::WriteFileBytes(in, "x");
  EXPECT_TRUE(s.m.Remove(in.string(), (s.dir / "out.png").string(), 512));
  EXPECT_EQ(testsupport::ReadFileBytes(s.dir / "args.txt"), "512|" + in.string() + "|" + (s.dir / "out.png").string() + "\n");
  EXPECT_EQ(s.events.front().Kind, 1);
  EXPECT_EQ(s.events.front().Percent, 0);
  EXPECT_FALSE(s.events.back().Failed);
  EXPECT_EQ(s.events.back().Percent, 100);
}

// Two digits a byte, high half first: 0x2F gives 2f.
std::string Hex(const unsigned char* p, size_t n) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += d[p[i] >> 4], s += d[p[i] & 15];
  return s;
}

// A signed 7z archive of the given entries ("->" makes a symbolic link).
struct SignedArchive {
  std::string bytes, statement, key;
  explicit SignedArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    // libarchive writes into this fixed 64 KiB, so the entries have to stay small; used receives
    // the length.
    std::vector<unsigned char> buf(1 << 16);
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    archive_write_open_memory(a, buf.data(), buf.size(), &used);
    for (const auto& [name, data] : entries) {
      archive_entry* e = archive_entry_new();
      archive_entry_set_pathname(e, name.c_str());
      if (data.rfind("->", 0) == 0) {
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_symlink(e, data.substr(2).c_str());
        archive_write_header(a, e);
      } else {
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, la_int64_t(data.size()));
        archive_write_header(a, e);
        archive_write_data(a, data.data(), data.size());
      }
      archive_entry_free(e);
    }
    // Closing writes the end part of the archive and settles used, so the bytes can be copied only
    // after it.
    archive_write_close(a);
    archive_write_free(a);
    bytes.assign(reinterpret_cast<char*>(buf.data()), used);
    EXPECT_GE(sodium_init(), 0);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], h[32], sig[crypto_sign_BYTES];
    crypto_sign_keypair(pk, sk);
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // The signature covers this line without its newline, and the line holds the archive's
    // SHA-256, which ties the signature to the archive. Each object makes its own key pair, so key
    // has to go into PublicKeyHex for the statement to pass.
    const std::string line = "Remover build 1 sha256 " + Hex(h, 32);
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(line.data()), line.size(), sk);
    statement = line + "\n" + Hex(sig, sizeof sig) + "\n";
    key = Hex(pk, sizeof pk);
  }
};

TEST(RemoveBgInstall, ArchiveLeavingItsFolderFailsTheInstallation) {
  for (const auto& bad : std::vector<std::pair<std::string, std::string>>{{"../x", "escaped"}, {"link", "->/etc/passwd"}}) {
    testsupport::TempDir root;
    const fs::path folder = root / "rmbg";
    SignedArchive arc({{"rmbg", "#!/bin/sh\n"}, bad});
    TRMBG_Manager m;
    m.SetFolder(folder.string());
    // With the matching key the signature holds, so the refusal has to come from the bad entry.
    // Seen from folder, ../x would land in root/x, which is looked for below.
    m.PublicKeyHex = arc.key;
    testsupport::WriteFileBytes(folder / "tool.7z", arc.bytes);
    testsupport::WriteFileBytes(folder / "tool.7z.sig", arc.statement);
    EXPECT_FALSE(m.Unpack((folder / "tool.7z").string())) << bad.first;
    EXPECT_FALSE(fs::exists(folder / "tool.ins")) << bad.first;
    EXPECT_FALSE(fs::exists(root / "x"));
    EXPECT_FALSE(fs::exists(folder / "link"));
    EXPECT_FALSE(m.IsInstalled("http://h/tool.7z"));
  }
}

class RemoveBgShop : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Shop.Start(Dir / "shop"));
    Key = testsupport::ReadFileBytes(Dir / "shop/tool_key.pub");
    while (!Key.empty() && (Key.back() == '\n' || Key.back() == '\r')) Key.pop_back();
    Url = Shop.Base + "/tools/rmbg.7z";
    TBitmap32 b = testsupport::Flat(64, 48, Px(90, 120, 150, 255));
    fs::create_directories(Dir / "photos");
    ASSERT_TRUE(SaveJpegFile(&b, (Dir / "photos/a.jpg").string(), 95));
    // A global that other tests change, so each test starts from JPEG.
    RemoveBG_OutputFormat = 0;
  }
  // Requests for the signature count as well, since /tools/rmbg.7z.sig contains the same text. The
  // test only compares two counts for equality.
  int ToolRequests() const {
    int n = 0;
    for (const auto& l : Shop.LogLines()) n += l.find("/tools/rmbg.7z") != std::string::npos;
    return n;
  }
  testsupport::TTempHome Home;
  testsupport::TempDir Dir;
  shoptest::TShopProcess Shop;
  std::string Key, Url;
};

TEST_F(RemoveBgShop, FirstRemovalInstallsThenRemovesOnWhiteAndPngKeepsAlpha) {
  TForm_Dlg_RemoveBG dlg(nullptr);
  dlg.Setup((Dir / "rmbg").string(), Url);
  dlg.Manager().PublicKeyHex = Key;
  std::vector<TRMBG_Event> events;
  // This takes the manager's handler slot, so each event is passed on to RemoverEvent to keep the
  // dialog informed.
  dlg.Manager().OnEvent = [&](TRMBG_Manager*, const TRMBG_Event& e) {
    events.push_back(e);
    dlg.RemoverEvent(e);
  };
  const std::string photo = (Dir / "photos/a.jpg").string();
  dlg.SelectPhoto(photo);
  dlg.RemoveBackground(0);
  ASSERT_EQ(dlg.LastOutput(), (Dir / "photos/a.removeBG.jpg").string());
  EXPECT_EQ(dlg.Memo_Status->Lines().front(), "맨 처음 가동시, 설치시간(2~3분)이 필요합니다.");
  EXPECT_EQ(dlg.Memo_Status->Lines().back(), "생성파일:" + dlg.LastOutput());
  EXPECT_TRUE(fs::exists(Dir / "rmbg/rmbg.ins"));
  bool installed = false, loaded = false;
  for (const auto& e : events) {
    installed |= e.Kind == 0 && e.Percent == 100;
    loaded |= e.Kind == 1 && e.Text == "Remove / Done";
  }
  EXPECT_TRUE(installed);
  EXPECT_TRUE(loaded);
  TBitmap32 jpg;
  ASSERT_TRUE(LoadImageFile(dlg.LastOutput(), jpg, 0));
  // JPEG has no alpha, so the cleared background is laid on white; 240 leaves room for
  // compression.
  EXPECT_GT(jpg.Pixel(0, 0) & 0xFF, 240u) << "background on white";
  EXPECT_FALSE(fs::exists(Dir / "rmbg/temp.jpg"));
  EXPECT_FALSE(fs::exists(Dir / "rmbg/temp.png"));
  const int fetched = ToolRequests();

  // Second run with PNG: nothing fetched, the alpha of the tool's picture kept.
  dlg.RemoveBackground(1);
  ASSERT_EQ(dlg.LastOutput(), (Dir / "photos/a.removeBG.png").string());
  EXPECT_EQ(ToolRequests(), fetched);
  TBitmap32 png;
  ASSERT_TRUE(LoadImageFile(dlg.LastOutput(), png, 0));
  EXPECT_EQ(png.Pixel(0, 0) >> 24, 0u) << "transparent corner";
  // A third run overwrites the JPEG.
  fs::remove(Dir / "photos/a.removeBG.jpg");
  dlg.RemoveBackground(0);
  EXPECT_TRUE(fs::exists(Dir / "photos/a.removeBG.jpg"));
}

// A subject on a plain background: a textured ellipse in the middle of a
// slightly noisy flat field. Inside tells whether (x, y) lies within the
// ellipse grown by factor.
struct SubjectPhoto {
  static constexpr int W = 400, H = 300;
  // The half axes are 0.22 * 400 = 88 and 0.34 * 300 = 102 pixels; a factor of 1.1 makes them 96.8
  // and 112.2.
  static bool Inside(int x, int y, double factor) {
    const double u = (x - W / 2.0) / (W * 0.22 * factor), v = (y - H / 2.0) / (H * 0.34 * factor);
    return u * u + v * v < 1.0;
  }
  static TBitmap32 Make() {
    TBitmap32 b(W, H, pf32bit);
    uint32_t seed = 12345;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // The fixed seed gives the same noise on each run. The unsigned product simply wraps, and
        // n lies from -4 to 4, so the background's blue runs from 196 to 204.
        seed = seed * 1103515245u + 12345u;
        const int n = int((seed >> 16) % 9) - 4;
        if (Inside(x, y, 1.0))
          b.Pixel(x, y) = Px(uint8_t(40 + (x * 3 + y) % 50), uint8_t(60 + (y % 40)), uint8_t(170 + n * 2), 255);
        else
          b.Pixel(x, y) = Px(uint8_t(200 + n), uint8_t(214 + n), uint8_t(222 + n), 255);
      }
    return b;
  }
};

TEST_F(RemoveBgShop, ShopToolKeepsTheSubjectAndClearsThePlainBackground) {
  TBitmap32 photo = SubjectPhoto::Make();
  const std::string file = (Dir / "photos/subject.jpg").string();
  ASSERT_TRUE(SaveJpegFile(&photo, file, 95));
  TForm_Dlg_RemoveBG dlg(nullptr);
  dlg.Setup((Dir / "rmbg").string(), Url);
  dlg.Manager().PublicKeyHex = Key;
  dlg.SelectPhoto(file);
  dlg.RemoveBackground(1);
  ASSERT_EQ(dlg.LastOutput(), (Dir / "photos/subject.removeBG.png").string());
  TBitmap32 cut;
  ASSERT_TRUE(LoadImageFile(dlg.LastOutput(), cut, 0));
  ASSERT_EQ(cut.Width(), SubjectPhoto::W);
  ASSERT_EQ(cut.Height(), SubjectPhoto::H);
  int background = 0, clear = 0, subject = 0, opaque = 0;
  for (int y = 0; y < SubjectPhoto::H; ++y)
    for (int x = 0; x < SubjectPhoto::W; ++x) {
      const uint32_t alpha = cut.Pixel(x, y) >> 24;
      // Pixels between the factors 0.9 and 1.1 count in neither group, as the cut edge may be soft
      // there.
      if (!SubjectPhoto::Inside(x, y, 1.1)) {
        ++background;
        clear += alpha < 32;
      } else if (SubjectPhoto::Inside(x, y, 0.9)) {
        ++subject;
        opaque += alpha > 224;
      }
    }
  EXPECT_GT(clear, background * 95 / 100) << clear << " of " << background << " background pixels transparent";
  EXPECT_GT(opaque, subject * 95 / 100) << opaque << " of " << subject << " subject pixels opaque";
}

TEST_F(RemoveBgShop, ArchiveSignedByAnotherKeyIsRefused) {
  TRMBG_Manager m;
  m.SetFolder((Dir / "rmbg").string());
  // Well formed at 64 hex digits, but not the shop's key. The install has to fail with neither
  // archive, tool nor marker left in the folder.
  m.PublicKeyHex = std::string(64, '1');
  EXPECT_FALSE(m.Install(Url));
  EXPECT_FALSE(fs::exists(Dir / "rmbg/rmbg.7z"));
  EXPECT_FALSE(fs::exists(Dir / "rmbg/rmbg"));
  EXPECT_FALSE(fs::exists(Dir / "rmbg/rmbg.ins"));
  EXPECT_FALSE(m.IsInstalled(Url));
}

TEST_F(RemoveBgShop, FormatButtonsShowTheFormatInForce) {
  RemoveBG_OutputFormat = 1;
  // The buttons take their state from the global while the dialog is built, with no activation
  // needed.
  TForm_Dlg_RemoveBG dlg(nullptr);
  EXPECT_TRUE(dlg.BtnXP_Format_Png->Checked());
  EXPECT_FALSE(dlg.BtnXP_Format_Jpg->Checked());
  RemoveBG_OutputFormat = 0;
}

}  // namespace
