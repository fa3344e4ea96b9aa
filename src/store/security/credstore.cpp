#include "store/security/credstore.hpp"

#include <libsecret/secret.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "base/lazy_lib.hpp"

namespace telka_desktop_lib::store::credstore {

namespace {

// The keyring calls, resolved from libsecret (and the GLib it brings) when the
// store is first used: most commands never read a secret, and the GLib stack
// is a large part of what every start would otherwise bind.
struct SecretApi {
    decltype(&secret_service_get_sync) service_get_sync = nullptr;
    decltype(&secret_service_search_sync) service_search_sync = nullptr;
    decltype(&secret_service_store_sync) service_store_sync = nullptr;
    decltype(&secret_item_get_locked) item_get_locked = nullptr;
    decltype(&secret_item_get_secret) item_get_secret = nullptr;
    decltype(&secret_value_get_text) value_get_text = nullptr;
    decltype(&secret_value_new) value_new = nullptr;
    decltype(&secret_value_unref) value_unref = nullptr;
    decltype(&g_error_free) error_free = nullptr;
    decltype(&g_hash_table_new) hash_table_new = nullptr;
    decltype(&g_hash_table_insert) hash_table_insert = nullptr;
    decltype(&g_hash_table_unref) hash_table_unref = nullptr;
    GHashFunc str_hash = nullptr;
    GEqualFunc str_equal = nullptr;
    decltype(&g_list_free_full) list_free_full = nullptr;
    decltype(&g_object_unref) object_unref = nullptr;
    std::string missing;  // why the keyring cannot be used; empty when every call resolved
};

const SecretApi& secret_api() {
    static const SecretApi api = [] {
        static lib::LazyLib so("libsecret-1.so.0");
        SecretApi a;
        bool all = true;
        auto get = [&](auto& slot, const char* name) {
            slot = lib::lazy_fn<std::remove_reference_t<decltype(slot)>>(so, name);
            if (!slot) all = false;
        };
        get(a.service_get_sync, "secret_service_get_sync");
        get(a.service_search_sync, "secret_service_search_sync");
        get(a.service_store_sync, "secret_service_store_sync");
        get(a.item_get_locked, "secret_item_get_locked");
        get(a.item_get_secret, "secret_item_get_secret");
        get(a.value_get_text, "secret_value_get_text");
        get(a.value_new, "secret_value_new");
        get(a.value_unref, "secret_value_unref");
        get(a.error_free, "g_error_free");
        get(a.hash_table_new, "g_hash_table_new");
        get(a.hash_table_insert, "g_hash_table_insert");
        get(a.hash_table_unref, "g_hash_table_unref");
        get(a.str_hash, "g_str_hash");
        get(a.str_equal, "g_str_equal");
        get(a.list_free_full, "g_list_free_full");
        get(a.object_unref, "g_object_unref");
        if (!all) a.missing = "credential store unavailable (" + so.error() + ")";
        return a;
    }();
    return api;
}

// Entries are found by their attributes, whatever schema wrote them, so an
// entry put there by `secret-tool store service … username …` is found too.
const SecretSchema kSchema = {
    "com.pelvanor.vorla.Credential",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

std::string take_error(GError* e) {
    std::string m = e && e->message ? e->message : "unknown error";
    if (e) secret_api().error_free(e);
    return m;
}

class LibsecretBackend final : public Backend {
public:
    Lookup lookup(const std::string& service, const std::string& user) override {
        Lookup out;
        const auto& api = secret_api();
        if (!api.missing.empty()) {
            out.error = api.missing;
            return out;
        }
        GError* e = nullptr;
        SecretService* svc = api.service_get_sync(SECRET_SERVICE_NONE, nullptr, &e);
        if (!svc) {
            out.error = take_error(e);
            return out;
        }
        GHashTable* attrs = api.hash_table_new(api.str_hash, api.str_equal);
        api.hash_table_insert(attrs, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
        api.hash_table_insert(attrs, const_cast<char*>("username"), const_cast<char*>(user.c_str()));
        // No SECRET_SEARCH_UNLOCK: a locked keyring must not raise a prompt here;
        // it is reported as unavailable instead.
        GList* items = api.service_search_sync(
            svc, &kSchema, attrs, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
            nullptr, &e);
        api.hash_table_unref(attrs);
        if (e) {
            out.error = take_error(e);
            api.object_unref(svc);
            return out;
        }
        if (!items) {
            out.state = Lookup::State::Missing;
            api.object_unref(svc);
            return out;
        }
        bool locked = false;
        bool found = false;
        for (GList* l = items; l; l = l->next) {
            auto* item = static_cast<SecretItem*>(l->data);
            if (api.item_get_locked(item)) {
                locked = true;
                continue;
            }
            SecretValue* v = api.item_get_secret(item);
            if (!v) continue;
            const gchar* text = api.value_get_text(v);
            if (text) {
                out.secret = text;
                found = true;
            }
            api.value_unref(v);
            if (found) break;
        }
        api.list_free_full(items, reinterpret_cast<GDestroyNotify>(api.object_unref));
        api.object_unref(svc);
        if (found) {
            out.state = Lookup::State::Found;
        } else {
            out.error = locked ? "credential store is locked" : "stored secret is not text";
        }
        return out;
    }

    Status store(const std::string& service, const std::string& user, const std::string& secret) override {
        const auto& api = secret_api();
        if (!api.missing.empty()) return err(api.missing);
        GError* e = nullptr;
        SecretService* svc = api.service_get_sync(SECRET_SERVICE_NONE, nullptr, &e);
        if (!svc) return err(take_error(e));
        std::string target = user + "." + service;
        GHashTable* attrs = api.hash_table_new(api.str_hash, api.str_equal);
        api.hash_table_insert(attrs, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
        api.hash_table_insert(attrs, const_cast<char*>("username"), const_cast<char*>(user.c_str()));
        api.hash_table_insert(attrs, const_cast<char*>("target"), const_cast<char*>(target.c_str()));
        SecretValue* value = api.value_new(secret.c_str(), static_cast<gssize>(secret.size()), "text/plain");
        std::string label = "墨衡文枢 " + target;
        gboolean ok = api.service_store_sync(svc, &kSchema, attrs, SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                                                nullptr, &e);
        api.value_unref(value);
        api.hash_table_unref(attrs);
        api.object_unref(svc);
        if (!ok) return err(take_error(e));
        return {};
    }
};

class DisabledBackend final : public Backend {
public:
    Lookup lookup(const std::string&, const std::string&) override {
        Lookup out;
        out.error = "credential store disabled (VORLA_CREDENTIAL_STORE=none)";
        return out;
    }
    Status store(const std::string&, const std::string&, const std::string&) override {
        return err("credential store disabled (VORLA_CREDENTIAL_STORE=none)");
    }
};

std::mutex g_mu;
std::shared_ptr<Backend> g_override;

}  // namespace

std::shared_ptr<Backend> backend() {
    {
        std::lock_guard lk(g_mu);
        if (g_override) return g_override;
    }
    const char* v = std::getenv("VORLA_CREDENTIAL_STORE");
    if (v && std::strcmp(v, "none") == 0) {
        static auto disabled = std::make_shared<DisabledBackend>();
        return disabled;
    }
    static auto real = std::make_shared<LibsecretBackend>();
    return real;
}

void set_backend(std::shared_ptr<Backend> b) {
    std::lock_guard lk(g_mu);
    g_override = std::move(b);
}

}  // namespace telka_desktop_lib::store::credstore
