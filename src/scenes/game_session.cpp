/*
 * Clears state held in statics, covering level progress, advertising, consent and the shared
 * instance references, so that a new session does not inherit it.
 */
#include "scenes/game_session.h"

#include "ads_services/ad_consent.h"
#include "ads_services/ad_consent_dialog.h"
#include "ads_services/ads_manager.h"
#include "ads_services/fire_base_handler.h"
#include "ads_services/firebase_manager.h"
#include "ads_services/reward_dispatch.h"
#include "ads_services/test_creative_screen.h"
#include "level_play/game_manager.h"
#include "level_play/gui_manager.h"
#include "menus/audio_manger.h"
#include "menus/menu_manger.h"
#include "menus/score_mang_ment.h"
#include "progress/level_session.h"

namespace marksman {

// Statics outlive any one scene, so each is cleared by hand; a newly added static instance needs
// its own line here.
void ResetGameSession() {
  progress::ResetSession();
  AdsManager::ResetStatics();
  FirebaseManager::ResetStatics();
  FireBaseHandler::instance.reset();
  RewardDispatch::Reset();
  TestCreativeScreen::Instance.reset();
  AdConsentDialog::Instance.reset();
  // Consent goes back to not chosen, so an earlier choice does not carry over.
  SetAdConsentForRun(AdConsent::NotChosen);
  MenuManger::instance.reset();
  AudioManger::Instance.reset();
  ScoreMangMent::Instance.reset();
  GUIManager::Instance.reset();
  GameManager::instance.reset();
}

}  // namespace marksman
