// The drawn test purchase sheet, headless: it shows the product and the
// store's price, and its BUY and CANCEL reach the store where a finger would land.
#include "ads_services/purchase_manager.h"
#include "ads_services/test_purchase_sheet.h"
#include "ads_world.h"
#include "platform/billing/sandbox_billing.h"
#include "platform/ui/button.h"
#include "platform/ui/presentation.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace marksman::testing {
namespace {

// Checks the purchase sheet from the request to the balance. Buy goes to the store, the sheet
// appears with product and price, and a tap on CANCEL or BUY sends the answer back. The
// constructor runs the world for a second first, because prices and purchases need a connected
// store. Tap lays out the canvas, notes which control is under the button's centre, then processes
// a press and release there.
class SheetWorld : public AdsWorld {
 public:
  SheetWorld() {
    ui_ = platform::InstallRenderAndUi(engine(), nullptr).ui;
    Run(1.0);  // connected, prices known
  }
  TestPurchaseSheet& sheet() { return *TestPurchaseSheet::Instance; }
  bool Tap(platform::Button& button) {
    ui_->Layout();
    glm::vec2 at = button.GetComponent<platform::RectTransform>()->ScreenCenter();
    bool reached = ui_->PressTargetAt(at) == &button;
    ui_->QueuePointer({platform::PointerPhase::Down, 1, at});
    ui_->QueuePointer({platform::PointerPhase::Up, 1, at});
    ui_->ProcessPointers();
    return reached;
  }
  platform::UiSystem* ui_ = nullptr;
};

TEST(TestPurchaseSheet, ShowsTheProductAndPriceAndItsButtonsAnswerTheStore) {
  SheetWorld w;
  ASSERT_TRUE(TestPurchaseSheet::Instance.alive());
  ASSERT_TRUE(PurchaseManager::Instance.alive());
  EXPECT_EQ(PurchaseManager::Price("coins_500"), "$1.99");
  EXPECT_FALSE(w.sheet().sheetShown());

  PurchaseManager::Buy("coins_500");
  w.Run(0.3);
  ASSERT_TRUE(w.sheet().sheetShown());
  EXPECT_EQ(w.sheet().priceText(), "$1.99");
  EXPECT_EQ(w.sheet().productText(), "coins_500");

  // Taken while the sheet is open, so it serves both as the value a cancel must keep and as the
  // base for the 500 coins added later.
  const int before = w.engine().store().GetInt("Total_Score");
  ASSERT_TRUE(w.Tap(*w.sheet().cancelButton()));
  w.Run(0.3);
  EXPECT_FALSE(w.sheet().sheetShown());
  EXPECT_EQ(w.engine().store().GetInt("Total_Score"), before) << "cancelled: nothing changes";

  // The same product is asked for again, which also shows that a cancelled purchase does not block
  // the next one.
  PurchaseManager::Buy("coins_500");
  w.Run(0.3);
  ASSERT_TRUE(w.Tap(*w.sheet().buyButton()));
  w.Run(0.5);
  EXPECT_EQ(w.engine().store().GetInt("Total_Score"), before + 500);
}

}  // namespace
}  // namespace marksman::testing
