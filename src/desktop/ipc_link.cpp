/*
 * Turns a bridge call into a dispatcher call: it parses the argument text, wraps the page's
 * channels and picks the form of the answer. Text that fails to parse is answered here and never
 * reaches the dispatcher.
 */
#include "desktop/ipc_link.hpp"

namespace telka_desktop_lib::desktop {

namespace {

// The calling page as the dispatcher sees it: channel messages go back through
// the bridge, in order, from any thread.
class BridgePage : public ipc::Page {
public:
    explicit BridgePage(std::function<ChannelSender(uint64_t)> channel) : channel_(std::move(channel)) {}
    Status send(uint32_t id, std::string json) override {
        // The sender is looked up anew for each message, and its false result becomes the error
        // the command sees.
        if (!channel_ || !channel_(id)(json)) return err("页面已关闭");
        return {};
    }

private:
    std::function<ChannelSender(uint64_t)> channel_;
};

}  // namespace

Dispatcher link_dispatcher(std::shared_ptr<ipc::Dispatcher> d) {
    return [d](Call&& c) {
        auto answer = std::move(c.answer);
        // The same reading of the argument text as vorla-cli's.
        auto args = ipc::Args::from_json_text(c.args_text);
        // A parse failure still returns true, because the call has been answered; false would
        // report an unknown name.
        if (!args.ok()) {
            if (c.answer_bytes) c.answer_bytes(false, ipc::invalid_json_args_text(args.error()));
            else answer(ipc::answer_envelope(false, ipc::invalid_json_args_text(args.error())));
            return true;
        }
        ipc::Call call;
        call.name = c.name;
        call.args = std::move(args).value();
        call.page = std::make_shared<BridgePage>(c.channel);
        // A byte request gets the bridge's callback as it is, so the body stays raw. Otherwise the
        // result is wrapped in an envelope first.
        if (c.answer_bytes) {
            call.raw_bytes = true;
            call.responder = ipc::Responder(std::move(c.answer_bytes));
        } else {
            call.responder = ipc::Responder(
                [answer](bool ok, std::string body) { answer(ipc::answer_envelope(ok, body)); });
        }
        return d->dispatch(std::move(call));
    };
}

Dispatcher link_dispatcher(std::shared_future<std::shared_ptr<ipc::Dispatcher>> d) {
    // The future is read on the first call, which blocks that caller until the dispatcher exists.
    // The link is then kept in linked, and this is why the lambda is mutable.
    return [d, linked = Dispatcher()](Call&& c) mutable {
        if (!linked) linked = link_dispatcher(d.get());
        return linked(std::move(c));
    };
}

}  // namespace telka_desktop_lib::desktop
