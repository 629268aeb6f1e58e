// The document records as the program's start makes them: on a worker that
// the first use joins. The editor window uses them before anything else
// joined (its own path), and the main window's start-up ends with an editor
// on published records.
#include "app/editor/window.h"
#include "app/main_window.h"
#include "app/shop/resource_lists.h"
#include "app/shop/server_link.h"
#include "controls/progress_osx.h"
#include "document/doc_records.h"
#include "editor/obj_viewer.h"
#include "foundation/debug_log.h"
#include "foundation/host_params.h"
#include "platform/web_view.h"
#include "tests/app/pump_fixture.h"
#include "tests/server/shop_process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace shoptest;

namespace {

TEST(StartupRecords, TheEditorWindowJoinsTheWorkerOnFirstUse) {
  testsupport::TempDir dir;
  InitializeDebugLog();
  FinalizeDocRecords();
  CreateResourceLists(ResourceLists);
  InitPathWSs((dir.Path() / "data").string() + "/", PathWSs);
  SystemEnv().WebParam.WindowStyle = 1;

  InitializeDocRecordsLater();
  ASSERT_TRUE(DocRecordsPending());
  EXPECT_EQ(PxDoc.Published(), nullptr);

  // Nothing joins explicitly: the window and its page editor reach the
  // records through their own code.
  auto* editor = new TForm_Editor(nullptr);
  editor->ActivationProgress = new TProgressOSX(editor);
  editor->ResetDocument();
  EXPECT_TRUE(editor->IsDocEmpty());
  EXPECT_EQ(editor->OV->CountPages(0), DocPageCount(*PxDoc));

  EXPECT_FALSE(DocRecordsPending());
  ASSERT_NE(PxDoc.Published(), nullptr);
  ASSERT_NE(PxPageUndo.Published(), nullptr);
  EXPECT_EQ(ShortStrBytes(PxDoc->Designer), PxDefDesigner);
  EXPECT_EQ(PxLayoutPage->Dim.Dpi, PxDefPageDim.Dpi);
  EXPECT_EQ(PxPageUndo->Ring[2].Objs[PxMaxObjs - 1].PiPs[PxMaxPiPIndex].ImgID, -1);

  delete editor;
  FreeResourceLists(ResourceLists);
  FinalizeDocRecords();
  EXPECT_EQ(PxDoc.Get(), nullptr);
}

TEST(StartupRecords, TheProgramsStartEndsWithAnEditorOnPublishedRecords) {
  testsupport::TempDir dir;
  TShopProcess shop;
  ASSERT_TRUE(shop.Start(dir / "shop"));
  InitializeDebugLog();
  FinalizeDocRecords();
  StartupSettings.DataFolder = (dir / "data").string() + "/";
  StartupSettings.DesktopFolder = (dir / "no-desktop").string();
  ServerSettings.ConfigURL = shop.Base + ConfigFolderPath;
  ASSERT_TRUE(PrepareWebView2Loader((dir / "edge").string()));
  CreateResourceLists(ResourceLists);

  InitializeDocRecordsLater();  // as the program's start does
  ASSERT_TRUE(DocRecordsPending());
  auto form = std::make_unique<TForm_Brevano>(nullptr);
  form->Show();
  ASSERT_TRUE(appfixture::PumpUntil([&] { return form->StartupDone(); }));
  ASSERT_NE(form->Editor(), nullptr);
  EXPECT_FALSE(DocRecordsPending());
  ASSERT_NE(PxDoc.Published(), nullptr);
  form->Editor()->ResetDocument();
  EXPECT_TRUE(form->Editor()->IsDocEmpty());
  EXPECT_EQ(ShortStrBytes(PxTplDoc->EMail), PxDefEMail);

  form.reset();
  FreeResourceLists(ResourceLists);
  FinalizeDocRecords();
}

}  // namespace
