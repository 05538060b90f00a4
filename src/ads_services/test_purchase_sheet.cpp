/*
 * Draws the sandbox store's purchase sheet and passes its BUY and CANCEL presses back to that
 * store. The first copy of the component builds the canvas once, hidden, and then polls the store
 * each frame: a pending sheet fills the labels and shows the panel, none hides it. A button press
 * only reports the action to the store and never closes the panel itself, so the sheet goes away
 * on a later poll, once the store has no sheet to show. The store therefore owns the purchase
 * state, and this code remembers only which product its labels were last filled for.
 */
#include "ads_services/test_purchase_sheet.h"

#include "ads_services/screen_over_scenes.h"
#include "platform/audio/interface_click.h"
#include "platform/billing/sandbox_billing.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/widgets.h"

namespace marksman {

using namespace platform;

Ref<TestPurchaseSheet> TestPurchaseSheet::Instance;

namespace {

// The dimmed backdrop takes every press: the game under the sheet cannot be
// touched while the store has the screen, as on a phone.
constexpr glm::vec2 kCoverAll{8000.0f, 8000.0f};

// Looks the store up at each press instead of keeping a pointer; with no sandbox store the press
// does nothing.
void Act(PurchaseSheetAction action) {
  if (SandboxBilling* billing = SandboxStore()) billing->Act(action);
}

}  // namespace

// Build runs only for the copy that wins the Instance slot, so a duplicate has no canvas, panel or
// labels.
void TestPurchaseSheet::OnCreate() {
  if (TakeFirstCopy(*this, Instance, duplicate_)) Build();
}

void TestPurchaseSheet::OnDestroy() { ReleaseFirstCopy(*this, Instance, duplicate_, canvas_); }

void TestPurchaseSheet::Build() {
  Engine& engine = Engine::Current();
  GameObject& canvas = CreateCanvas("TestPurchaseCanvas", kSortingOrder);
  engine.KeepAcrossScenes(canvas);
  canvas_ = canvas;
  GameObject& panel = CreatePanel(canvas, "TestPurchaseSheet",
                                  {.place = {Anchor::Center, {0, 0}, kCoverAll}, .color = {0.0f, 0.0f, 0.0f, 0.6f},
                                   .shadow = false});
  panel_ = panel;
  // The store's sheet rises from the bottom edge, over the dimmed game: the
  // backdrop is centred on the 1080-high reference screen, so the sheet sits
  // 20 px above its bottom.
  GameObject& card =
      CreatePanel(panel, "Sheet", {.place = {Anchor::Center, {0, -200}, {1400, 620}}, .color = {0.96f, 0.96f, 0.97f, 1.0f}});
  const glm::vec4 ink{0.12f, 0.13f, 0.16f, 1.0f};
  const glm::vec4 muted{0.38f, 0.4f, 0.45f, 1.0f};
  CreateLabel(card, "Title",
              {.place = {Anchor::Top, {0, -30}, {1300, 90}}, .text = "TEST PURCHASE", .fontSize = 56.0f,
               .color = {0.1f, 0.5f, 0.3f, 1.0f}});
  CreateLabel(card, "Notice",
              {.place = {Anchor::Top, {0, -105}, {1300, 50}}, .text = "Sandbox store: no money is taken",
               .fontSize = 30.0f, .color = muted});
  // Product and price line up with the 1300-wide title: this box's left edge is at -150 - 500 =
  // -650 from the card's centre, the price box's right edge at 480 + 170 = 650.
  product_ = CreateLabel(card, "Product",
                         {.place = {Anchor::Top, {-150, -200}, {1000, 80}}, .fontSize = 50.0f, .color = ink,
                          .alignment = TextAlign::MiddleLeft, .bold = true});
  kind_ = CreateLabel(card, "Kind",
                      {.place = {Anchor::Top, {-150, -270}, {1000, 50}}, .fontSize = 32.0f, .color = muted,
                       .alignment = TextAlign::MiddleLeft});
  price_ = CreateLabel(card, "Price",
                       {.place = {Anchor::Top, {480, -225}, {340, 110}}, .fontSize = 64.0f, .color = ink,
                        .alignment = TextAlign::MiddleRight, .bold = true});
  for (Text* t : {product_.get(), kind_.get(), price_.get()}) t->shadow.enabled = false;

  // Centred at 260 and -260 and 480 wide, the two buttons leave a 40-pixel gap around the card's
  // middle.
  Button& buy = CreateButton(card, "TestPurchaseBuyButton", {.place = {Anchor::Bottom, {260, 70}, {480, 130}},
                                                           .label = "BUY", .color = {0.1f, 0.55f, 0.32f, 1.0f}});
  buy.onClick.AddListener("click_Sound_Fun", *this, [] { PlayInterfaceClick(); });
  buy.onClick.AddListener(std::string(ToString(PurchaseSheetAction::Buy)), *this, [] { Act(PurchaseSheetAction::Buy); });
  buy_ = buy;
  Button& cancel = CreateButton(card, "TestPurchaseCancelButton",
                                {.place = {Anchor::Bottom, {-260, 70}, {480, 130}}, .label = "CANCEL",
                                 .color = {0.55f, 0.57f, 0.62f, 1.0f}});
  cancel.onClick.AddListener("click_Sound_Fun", *this, [] { PlayInterfaceClick(); });
  cancel.onClick.AddListener(std::string(ToString(PurchaseSheetAction::Cancel)), *this,
                             [] { Act(PurchaseSheetAction::Cancel); });
  cancel_ = cancel;
  // Stays hidden until OnFrame finds a sheet in the store.
  panel.SetActive(false);
}

void TestPurchaseSheet::OnFrame() {
  // A duplicate never built a panel, and the panel may already be destroyed, so both are ruled out
  // before it is used.
  if (duplicate_ || !panel_.alive()) return;
  SandboxBilling* billing = SandboxStore();
  std::optional<PurchaseSheetView> view = billing ? billing->Sheet() : std::nullopt;
  if (!view) {
    if (panel_->activeSelf()) panel_->SetActive(false);
    // Forgetting the product makes the next sheet refill its labels, even when the same product is
    // bought twice in a row.
    shownProduct_.clear();
    return;
  }
  // Labels are rewritten only when the product id changes, not on every frame the sheet is up.
  if (view->productId != shownProduct_) {
    shownProduct_ = view->productId;
    product_->SetText(view->title);
    price_->SetText(view->price);
    kind_->SetText(view->type == ProductType::Consumable ? "Can be bought again" : "One-time purchase, yours for good");
  }
  // Shown after the texts are set, so the previous product's name and price do not appear.
  if (!panel_->activeSelf()) panel_->SetActive(true);
}

bool TestPurchaseSheet::sheetShown() const { return panel_.alive() && panel_->activeSelf(); }
std::string TestPurchaseSheet::productText() const { return product_.alive() ? product_->text() : std::string(); }
std::string TestPurchaseSheet::priceText() const { return price_.alive() ? price_->text() : std::string(); }

}  // namespace marksman
