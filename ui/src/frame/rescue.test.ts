import { describe, expect, it } from "vitest";
import { mayCloseWindow, registerCloseHandler } from "./rescue";

describe("closing the window", () => {
  it("closes when no page holds unsaved work", async () => expect(await mayCloseWindow()).toBe(true));
  it("asks the registered page; a refusal or a failure keeps the window", async () => {
    let answer = false;
    const off = registerCloseHandler(async () => answer);
    expect(await mayCloseWindow()).toBe(false);
    answer = true;
    expect(await mayCloseWindow()).toBe(true);
    off();
    const off2 = registerCloseHandler(async () => {
      throw new Error("保存失败");
    });
    expect(await mayCloseWindow()).toBe(false);
    off2();
    expect(await mayCloseWindow()).toBe(true);
  });
  it("an old page going away does not drop the newer page's handler", async () => {
    const offOld = registerCloseHandler(async () => true);
    const offNew = registerCloseHandler(async () => false);
    offOld();
    expect(await mayCloseWindow()).toBe(false);
    offNew();
  });
});
