// The start scene's consent and splash screen: starts the ad networks on every start, asks for
// consent on a first start (or after it was withdrawn) and passes the answer to network U, or
// plays the splash video and shows the loading panel that moves on to the menu.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/single_instance.h"
#include "engine/core/reflection.h"
#include "engine/core/routine.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace game {

class SplashVideo;

class GDPRCompliance : public engine::Component {
    HR_COMPONENT(GDPRCompliance)

    static inline engine::SingleInstance<GDPRCompliance> Instance;

    engine::ObjectRef splashPanel;
    engine::ObjectRef gdprPanel;
    engine::ObjectRef loadingPanel;
    engine::ComponentRef<engine::ui::Button> consentOkay;
    engine::ComponentRef<SplashVideo> splashVideo;
    std::string companyName;
    engine::ComponentRef<engine::ui::Text> headingTextObj;
    engine::ComponentRef<engine::ui::Text> CompanyNameTextObj;
    engine::ComponentRef<engine::ui::Text> consentTextObj;
    std::string headingText = "Privacy Concerns & Data Usage";
    std::string ConsentText;

    GDPRCompliance();

    void StartGame();
    void ConsentGiven();
    void ConsentWithDrawn();
    void SendConsentToNetworkU();
    void SendWithdrawalToNetworkU();
    void LoadingAds();
    void OpenURL(std::string url);
    engine::Routine Loading();

    void on_create() override;
    void on_start() override;

private:
    void send_to_network_u(const char* consent);
};

}  // namespace game
