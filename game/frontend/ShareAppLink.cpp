// The share intent: on Android through JNI on the app's activity; elsewhere the same steps end in
// the device services' chooser, whose copy option puts the text on the clipboard.
#include "game/frontend/ShareAppLink.h"

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/device/device_services.h"

#if defined(__ANDROID__)
#include <SDL.h>
#include <jni.h>
#endif

namespace game {

namespace {
constexpr const char* k_chooser_title = "Share Via";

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
    device->share_text(subject, body);
#endif
}

void ShareAppLink::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name).HR_FIELD(subject).HR_FIELD(body).HR_METHOD(shareText);
}

}  // namespace game
