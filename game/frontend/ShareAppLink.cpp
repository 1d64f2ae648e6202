// The share intent: on Android through JNI on the app's activity; on a desktop the device services'
// chooser is answered with its copy option at once, so the message lands on the clipboard, and a
// short notice at the top right of the menu says so.
#include "game/frontend/ShareAppLink.h"

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/device/device_services.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"

#if defined(__ANDROID__)
#include <SDL.h>
#include <jni.h>
#endif

namespace game {

namespace {
constexpr const char* k_chooser_title = "Share Via";
constexpr const char* k_notice_name = "ShareNotice";
constexpr double k_notice_seconds = 1.8;  // unscaled: the menu may run with the game paused

#if defined(__ANDROID__)
// Intent(); setAction(ACTION_SEND); setType("text/plain"); putExtra(EXTRA_SUBJECT / EXTRA_TEXT);
// then startActivity(Intent.createChooser(intent, "Share Via")) on the app's activity.
bool share_on_android(const std::string& subject, const std::string& body) {
    auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
    auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
    if (!env || !activity) return false;
    jclass intent_class = env->FindClass("android/content/Intent");
    jobject intent = env->NewObject(intent_class, env->GetMethodID(intent_class, "<init>", "()V"));
    auto static_string = [&](const char* name) {
        return env->GetStaticObjectField(intent_class, env->GetStaticFieldID(intent_class, name, "Ljava/lang/String;"));
    };
    const char* with_string = "(Ljava/lang/String;)Landroid/content/Intent;";
    const char* put_extra = "(Ljava/lang/String;Ljava/lang/String;)Landroid/content/Intent;";
    env->CallObjectMethod(intent, env->GetMethodID(intent_class, "setAction", with_string), static_string("ACTION_SEND"));
    env->CallObjectMethod(intent, env->GetMethodID(intent_class, "setType", with_string), env->NewStringUTF("text/plain"));
    jmethodID put = env->GetMethodID(intent_class, "putExtra", put_extra);
    env->CallObjectMethod(intent, put, static_string("EXTRA_SUBJECT"), env->NewStringUTF(subject.c_str()));
    env->CallObjectMethod(intent, put, static_string("EXTRA_TEXT"), env->NewStringUTF(body.c_str()));
    jmethodID create_chooser = env->GetStaticMethodID(
        intent_class, "createChooser", "(Landroid/content/Intent;Ljava/lang/CharSequence;)Landroid/content/Intent;");
    jobject chooser =
        env->CallStaticObjectMethod(intent_class, create_chooser, intent, env->NewStringUTF(k_chooser_title));
    jclass activity_class = env->GetObjectClass(activity);
    env->CallVoidMethod(activity, env->GetMethodID(activity_class, "startActivity", "(Landroid/content/Intent;)V"),
                        chooser);
    const bool ok = !env->ExceptionCheck();
    env->ExceptionClear();
    env->DeleteLocalRef(activity);
    return ok;
}
#endif
}  // namespace

void ShareAppLink::shareText() {
#if defined(__ANDROID__)
    if (share_on_android(subject, body)) return;
    spdlog::warn("{}: the share chooser could not be opened", describe());
#else
    // The desktop's stand-in for the chooser: a copy to the clipboard (or a mail), journaled as a
    // device call so that each press shows as its own chooser.
    auto* device = engine().service<engine::device::DeviceServices>();
    if (!device) {
        spdlog::warn("{}: no device services; \"{}\" is not offered", describe(), k_chooser_title);
        return;
    }
    // One text on the clipboard: the subject on its own line, then the body.
    const std::string message = subject.empty() ? body : subject + "\n" + body;
    device->share_text(subject, message);
    const bool copied = device->choose_share_option(engine::device::ShareOption::copy_to_clipboard);
    if (copied)
        spdlog::info("{}: the share message is on the clipboard", describe());
    else
        spdlog::warn("{}: the share message could not be put on the clipboard", describe());
    show_notice(copied ? "Link copied" : "Could not copy the link");
#endif
}

void ShareAppLink::show_notice(const std::string& text) {
    engine::Object* notice = notice_.get();
    if (!notice) {
        // A dark strip at the top right, under the coin count, clear of the title and of every
        // button's label; it takes no presses.
        engine::Object& root = engine().create_object(k_notice_name, &object());
        auto& rect = root.add_component<engine::ui::Rect>();
        rect.anchor_min = {1.0f, 1.0f};
        rect.anchor_max = {1.0f, 1.0f};
        rect.pivot = {1.0f, 1.0f};
        rect.anchored_position = {-30.0f, -192.0f};
        rect.size = {300.0f, 46.0f};
        auto& image = root.add_component<engine::ui::Image>();
        image.colour = {0.05f, 0.05f, 0.08f, 0.85f};
        image.raycast_target = false;
        engine::Object& label = engine().create_object("Text", &root);
        auto& text_rect = label.add_component<engine::ui::Rect>();
        text_rect.anchor_min = {0.0f, 0.0f};
        text_rect.anchor_max = {1.0f, 1.0f};
        auto& t = label.add_component<engine::ui::Text>();
        t.font_size = 24.0f;
        notice_ = &root;
        notice = &root;
    }
    if (auto* t = notice->get_component_in_children<engine::ui::Text>(true)) t->set_text(text);
    notice->set_active(true);
    hide_notice_at_ = engine().time().unscaled_time + k_notice_seconds;
}

void ShareAppLink::on_update() {
    if (hide_notice_at_ < 0.0 || engine().time().unscaled_time < hide_notice_at_) return;
    hide_notice_at_ = -1.0;
    if (engine::Object* notice = notice_.get()) notice->set_active(false);
}

void ShareAppLink::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name).HR_FIELD(subject).HR_FIELD(body).HR_METHOD(shareText);
}

}  // namespace game
