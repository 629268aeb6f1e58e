// Text faces named as the shop's designs name them (Latin and Korean family
// names) are found under every locale: brevano-tool qfd render run with the
// C and the Korean locale draws each text in its face, none in the red of a
// missing face.
#include "document/doc_ops.h"
#include "document/doc_records.h"
#include "document/picture_store.h"
#include "editor/qfd_file.h"
#include "tests/support/test_support.h"
#include "tests/tools/tool_fixture.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::TempDir;
using toolfixture::Q;
using toolfixture::ToolPath;

struct TDocDeleter {
  void operator()(TPxDocRec* d) const { delete d; }
};

// Korean and Latin family names of the faces of fonts-nanum.
const char* const Faces[] = {"\xeb\x82\x98\xeb\x88\x94\xea\xb3\xa0\xeb\x94\x95",              // 나눔고딕
                             "\xeb\x82\x98\xeb\x88\x94\xeb\xaa\x85\xec\xa1\xb0",              // 나눔명조
                             "\xeb\x82\x98\xeb\x88\x94\xeb\xb0\x94\xeb\xa5\xb8\xea\xb3\xa0\xeb\x94\x95",  // 나눔바른고딕
                             "NanumGothic", "NanumMyeongjo"};
constexpr int FaceCount = 5;

// One text per face, one band each, on a 6 x 5 inch page.
void WriteDesign(const std::string& file) {
  std::unique_ptr<TPxDocRec, TDocDeleter> doc(new TPxDocRec);
  InitDocRec(*doc);
  doc->PageCount = 1;
  TPxPageRec& page = doc->Pages[0];
  InitPageRec(page, true);
  page.Attr = ppaPageSingle;
  page.Dim = {unInch, {}, 6.0f, 5.0f, 300.0f};
  for (int i = 0; i < FaceCount; ++i) {
    TPxObjRec& o = page.Objs[page.ObjCount++];
    InitObjRec(o, true);
    o.Attr = paText;
    o.Visible = 1;
    o.PtUnit = unInch;
    o.Color = 0x00000000;
    const float top = 0.2f + i * 0.9f;
    o.PtsCnt = 4;
    o.Pts[0] = {0.3f, top};
    o.Pts[1] = {5.5f, top};
    o.Pts[2] = {5.5f, top + 0.7f};
    o.Pts[3] = {0.3f, top + 0.7f};
    o.CtrlPt = {2.9f, top + 0.35f};
    SetShortStrText(o.TextInfo.FontName, Faces[i]);
    o.TextInfo.FontHeight = 0.4f;
    SetPxWStr(o.TextInfo.Text, u"\uac00\ub098\ub2e4 Abc");
  }
  TObjFileDB store(nullptr);
  ASSERT_TRUE(SaveQfdFile(file, *doc, store, true, nullptr, 2, nullptr, nullptr));
}

QImage Render(const TempDir& dir, const std::string& lang) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString(dir.Path().string()));
  // The Korean locale need not be generated: Qt and fontconfig take the
  // language from these variables.
  for (const char* name : {"LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"}) env.insert(name, QString::fromStdString(lang));
  env.remove("LANGUAGE");
  env.remove("FC_LANG");
  p.setProcessEnvironment(env);
  const std::string out = (dir / (lang + ".png")).string();
  p.start(ToolPath(), {"qfd", "render", Q(dir / "faces.qfd"), QString::fromStdString(out), "--dpi", "60"});
  p.waitForFinished(120000);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_ARGB32);
}

TEST(TextFacesTool, EveryFaceNameIsFoundUnderEveryLocale) {
  TempDir dir;
  WriteDesign((dir / "faces.qfd").string());
  for (const std::string lang : {"C.UTF-8", "ko_KR.UTF-8"}) {
    SCOPED_TRACE(lang);
    const QImage page = Render(dir, lang);
    ASSERT_FALSE(page.isNull());
    for (int i = 0; i < FaceCount; ++i) {
      SCOPED_TRACE(Faces[i]);
      const int y0 = int((0.2f + i * 0.9f) * 60), y1 = int((0.9f + i * 0.9f) * 60);
      int red = 0, ink = 0;
      for (int y = y0; y < y1 && y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
          const QRgb c = page.pixel(x, y);
          if (qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80) ++red;
          if (qRed(c) < 90 && qGreen(c) < 90 && qBlue(c) < 90) ++ink;
        }
      EXPECT_EQ(red, 0) << "drawn as a missing face";
      EXPECT_GT(ink, 30) << "the text is drawn";
    }
  }
}

}  // namespace
