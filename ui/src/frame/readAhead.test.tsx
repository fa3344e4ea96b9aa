import { Suspense } from "react";
import { renderToString } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { readAhead } from "./readAhead";

function Editor() {
  return <p>editor</p>;
}

const draw = (Page: () => JSX.Element) =>
  renderToString(
    <Suspense fallback={<i>wait</i>}>
      <Page />
    </Suspense>,
  );

describe("a page read ahead", () => {
  it("read ahead, its first drawing is the page itself, with no wait", async () => {
    let loads = 0;
    const page = readAhead(async () => {
      loads += 1;
      return { default: Editor };
    });
    page.read();
    await new Promise((r) => setTimeout(r, 0));
    const html = draw(page.Page);
    expect(html).toContain("<p>editor</p>");
    expect(html).not.toContain("wait");
    expect(loads).toBe(1);
  });

  it("not read yet, it waits for its chunk as any lazy page", () => {
    const page = readAhead(async () => ({ default: Editor }));
    expect(draw(page.Page)).toContain("wait");
  });

  it("a chunk that fails to read leaves the lazy form, whose error the page's boundary shows", async () => {
    const page = readAhead(() => Promise.reject(new Error("gone")));
    page.read();
    await new Promise((r) => setTimeout(r, 0));
    expect(draw(page.Page)).toContain("wait");
  });
});
