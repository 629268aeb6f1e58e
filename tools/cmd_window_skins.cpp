// brevano-tool skins window OUTDIR: draws the editor window's button strips,
// layer tabs and theme picker field into OUTDIR (resources/app/BITMAP in the
// tree). The list is what the window asks for while it is built, so every
// picture it shows has a file and the drawing stays in one place.
#include <QDir>
#include <QImage>
#include <cstdio>
#include <string>

#include "app/editor/skins.h"
#include "app/editor/window.h"
#include "document/doc_records.h"

int DrawEditorWindowSkins(const std::string& outDir) {
  const QString dir = QString::fromStdString(outDir);
  QDir().mkpath(dir);
  InitializeDocRecords();
  int failures = 0;
  {
    TForm_Editor editor(nullptr);
    for (const TEditorSkinEntry& e : EditorSkinEntries()) {
      const TBitmap32 bmp = e.Draw();
      QImage img(bmp.Width(), bmp.Height(), QImage::Format_RGB888);
      for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) img.setPixel(x, y, bmp.Pixel(x, y) | 0xFF000000u);
      const QString path = dir + QLatin1Char('/') + QString::fromStdString(e.Name) + QStringLiteral(".png");
      if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
        ++failures;
        continue;
      }
      std::printf("%s: %dx%d\n", e.Name.c_str(), bmp.Width(), bmp.Height());
    }
  }
  FinalizeDocRecords();
  return failures == 0 ? 0 : 1;
}
