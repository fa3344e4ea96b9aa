#include "store/security/credstore.hpp"

#include <libsecret/secret.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace telka_desktop_lib::store::credstore {

namespace {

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
    if (e) g_error_free(e);
    return m;
}

class LibsecretBackend final : public Backend {
public:
    Lookup lookup(const std::string& service, const std::string& user) override {
        Lookup out;
        GError* e = nullptr;
        SecretService* svc = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &e);
        if (!svc) {
            out.error = take_error(e);
            return out;
        }
        GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attrs, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
        g_hash_table_insert(attrs, const_cast<char*>("username"), const_cast<char*>(user.c_str()));
        // No SECRET_SEARCH_UNLOCK: a locked keyring must not raise a prompt here;
        // it is reported as unavailable instead.
        GList* items = secret_service_search_sync(
            svc, &kSchema, attrs, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
            nullptr, &e);
        g_hash_table_unref(attrs);
        if (e) {
            out.error = take_error(e);
            g_object_unref(svc);
            return out;
        }
        if (!items) {
            out.state = Lookup::State::Missing;
            g_object_unref(svc);
            return out;
        }
        bool locked = false;
        bool found = false;
        for (GList* l = items; l; l = l->next) {
            auto* item = SECRET_ITEM(l->data);
            if (secret_item_get_locked(item)) {
                locked = true;
                continue;
            }
            SecretValue* v = secret_item_get_secret(item);
            if (!v) continue;
            const gchar* text = secret_value_get_text(v);
            if (text) {
                out.secret = text;
                found = true;
            }
            secret_value_unref(v);
            if (found) break;
        }
        g_list_free_full(items, g_object_unref);
        g_object_unref(svc);
        if (found) {
            out.state = Lookup::State::Found;
        } else {
            out.error = locked ? "credential store is locked" : "stored secret is not text";
        }
        return out;
    }

    Status store(const std::string& service, const std::string& user, const std::string& secret) override {
        GError* e = nullptr;
        SecretService* svc = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &e);
        if (!svc) return err(take_error(e));
        std::string target = user + "." + service;
        GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attrs, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
        g_hash_table_insert(attrs, const_cast<char*>("username"), const_cast<char*>(user.c_str()));
        g_hash_table_insert(attrs, const_cast<char*>("target"), const_cast<char*>(target.c_str()));
        SecretValue* value = secret_value_new(secret.c_str(), static_cast<gssize>(secret.size()), "text/plain");
        std::string label = "墨衡文枢 " + target;
        gboolean ok = secret_service_store_sync(svc, &kSchema, attrs, SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                                                nullptr, &e);
        secret_value_unref(value);
        g_hash_table_unref(attrs);
        g_object_unref(svc);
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
