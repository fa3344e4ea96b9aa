#include "desktop/ipc_link.hpp"

namespace telka_desktop_lib::desktop {

namespace {

// The calling page as the dispatcher sees it: channel messages go back through
// the bridge, in order, from any thread.
class BridgePage : public ipc::Page {
public:
    explicit BridgePage(std::function<ChannelSender(uint64_t)> channel) : channel_(std::move(channel)) {}
    Status send(uint32_t id, std::string json) override {
        if (!channel_ || !channel_(id)(json)) return err("页面已关闭");
        return {};
    }

private:
    std::function<ChannelSender(uint64_t)> channel_;
};

}  // namespace

Dispatcher link_dispatcher(std::shared_ptr<ipc::Dispatcher> d) {
    return [d](Call&& c) {
        ipc::Call call;
        call.name = c.name;
        call.args = ipc::Args::from_json(c.args);
        call.page = std::make_shared<BridgePage>(c.channel);
        auto resolve = std::move(c.resolve);
        auto reject = std::move(c.reject);
        call.responder = ipc::Responder([resolve, reject](bool ok, std::string body) {
            if (ok) resolve(std::move(body));
            else reject(nlohmann::json(std::move(body)));
        });
        return d->dispatch(std::move(call));
    };
}

}  // namespace telka_desktop_lib::desktop
