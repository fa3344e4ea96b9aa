"""The dashboard, the local settings sections and the two library pages on the
real window, with data seeded through vorla-cli on the same data folder."""
import datetime
import json
import os
import sys
import tempfile
import time
import unittest
import zlib
import struct

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import WindowTest, wait_until  # noqa: E402

BLOCKED = "先完成第 3 步：新建一个招标项目"


def tiny_png(path):
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"\x00\xff\x00\x00"
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)
    return path


class HomeAndLibraries(WindowTest, unittest.TestCase):
    # helpers
    def reload(self, route):
        self.d.go(route)
        self.d.reload(60, what="the frame again")

    def setting(self, key):
        return self.ok("setting_get", {"key": key})

    def db_rows(self, sql):
        con = self.db()
        try:
            return con.execute(sql).fetchall()
        finally:
            con.close()

    def test_1_fresh_folder_shows_the_guide_only(self):
        self.d.go("#/dashboard")
        self.wait_css("[data-doc=guide]", 30)
        header = self.d.js("return [...document.querySelectorAll('[data-doc=dashboard] > div:first-child button')]"
                           ".map(b => b.innerText.replace(/\\s+/g, ''));")
        self.assertEqual(header, ["新建招标项目"])
        self.assertFalse(self.d.js("return !!document.querySelector('[data-doc=counters]');"))
        steps = self.d.js(
            "return [...document.querySelectorAll('[data-step]')].map(s => [s.dataset.step,"
            " s.querySelector('[data-doc=step-detail]').innerText, !!s.querySelector('[data-doc=step-go]')]);")
        self.assertEqual([s[0] for s in steps], ["model", "company", "project", "file", "parse", "draft", "health", "export"])
        for key, detail, button in steps[3:]:
            self.assertEqual(detail, BLOCKED, key)
            self.assertFalse(button, key)
        self.assertTrue(all(s[2] for s in steps[:3]))

    def test_1b_top_bar_new_project_on_the_projects_page(self):
        # With no project yet the top bar offers "新建招标项目"; pressed on the projects page itself it opens
        # the create dialog there, and again after the dialog was closed.
        self.d.go("#/tender/projects")
        self.d.wait_text("统一管理所有招标项目")
        top = "[data-testid=top-bar] button"
        for _ in range(2):
            self.click_text("新建招标项目", top, timeout=15)
            self.wait_css(".ant-modal-content #name", 15)
            self.click_text("取消", ".ant-modal-footer button", timeout=10)
            wait_until(lambda: not self.d.js("return !!document.querySelector('.ant-modal-content #name');"), 15,
                       what="the dialog closed")
        self.assertIn("/tender/projects", self.d.url())

    def test_2_seeded_deadlines_and_todos(self):
        now = datetime.datetime.now(datetime.timezone.utc)
        soon = (now + datetime.timedelta(hours=26, minutes=30)).strftime("%Y-%m-%dT%H:%M:%S.000Z")
        past = (now - datetime.timedelta(hours=1)).strftime("%Y-%m-%dT%H:%M:%S.000Z")
        self.soon_id = self.create_project("紧急项目", "S-1", deadline=soon)
        self.create_project("已过项目", "P-1", deadline=past)
        self.cli("setting_set", {"key": "param.deadlineWarnDays", "value": "45"})
        self.reload("#/dashboard")
        self.wait_css("[data-deadline]", 30)
        rows = self.d.js("return [...document.querySelectorAll('[data-deadline]')].map(r => [r.innerText,"
                         " r.querySelector('[data-doc=countdown]').className]);")
        self.assertEqual(len(rows), 1, rows)
        self.assertIn("紧急项目", rows[0][0])
        self.assertIn("剩 1天2小时", rows[0][0])
        self.assertIn("ant-tag-red", rows[0][1])
        self.assertNotIn("已过项目", self.d.text_of("[data-doc=deadlines]"))
        self.assertIn("临近截止（≤30天）", self.d.text_of("[data-doc=counter-deadline]"))
        # The deadline to-do selects its project, then opens the editor.
        self.wait_css("[data-todo=deadline]")
        self.d.js("document.querySelector('[data-todo=deadline]').click();")
        wait_until(lambda: "/bid/editor" in self.d.url(), 20, what="editor")
        wait_until(lambda: self.setting("ui.currentProjectId") == str(self.soon_id), 10, what="selected project")

    def test_3_dismiss_and_graduate(self):
        self.d.go("#/dashboard")
        self.wait_css("[data-doc=guide-dismiss]", 30)
        self.d.js("document.querySelector('[data-doc=guide-dismiss]').click();")
        wait_until(lambda: self.setting("ui.onboardingDismissed") == "1", 10, what="dismissed flag")
        self.wait_css("[data-doc=guide-strip]")
        self.assertIsNone(self.setting("ui.onboardingGraduated"))
        # The first Word export graduates the user.
        pid = self.ok("tender_list_projects", {"filter": None})[0]["id"]
        # A formal export needs a bidder on the cover.
        self.set_bidder(pid, self.create_company("首页测试有限公司", window=True), window=True)
        doc = self.bid(pid, "business", window=True)
        self.save_bid(doc["id"], "<h1>第一章 概述</h1><p>正文内容。</p>", window=True)
        out = os.path.join(tempfile.mkdtemp(prefix="vorla-e2e-out-"), "bid.docx")
        self.ok("bid_export_word", {"projectId": pid, "docType": "business", "savePath": out, "draft": None})
        self.ok("setting_set", {"key": "ui.onboardingDismissed", "value": ""})
        self.reload("#/dashboard")
        wait_until(lambda: self.setting("ui.onboardingGraduated") == "1", 20, what="graduated flag")
        self.wait_css("[data-doc=guide-strip]")
        self.assertFalse(self.d.js("return !!document.querySelector('[data-doc=guide]');"))

    # settings
    def test_4_settings_sections(self):
        self.ok("setting_set", {"key": "ai.sendStaffNames", "value": " false "})
        self.ok("setting_set", {"key": "param.autosaveSec", "value": "abc"})
        self.reload("#/settings?tab=network")
        self.wait_css("[data-doc=staff-names]", 30)
        self.assertNotIn("ant-switch-checked", self.d.js("return document.querySelector('[data-doc=staff-names]').className;"))
        self.d.js("document.querySelector('[data-doc=staff-names]').click();")
        wait_until(lambda: self.setting("ai.sendStaffNames") == "1", 10, what="names on")
        self.d.js("document.querySelector('[data-doc=staff-names]').click();")
        wait_until(lambda: self.setting("ai.sendStaffNames") == "0", 10, what="names off")
        self.ok("setting_set", {"key": "ai.sendStaffNames", "value": "no"})
        self.reload("#/settings?tab=network")
        self.wait_css("[data-doc=staff-names]", 30)
        wait_until(lambda: "ant-switch-checked" in self.d.js(
            "return document.querySelector('[data-doc=staff-names]').className;"), 10, what="'no' reads as on")
        note = self.d.text_of("[data-doc=network-note]")
        for words in ("5 秒", "6", "文字识别组件", "不会主动连接"):
            self.assertIn(words, note)
        self.d.go("#/settings?tab=params")
        wait_until(lambda: self.d.js(
            "const el = document.querySelector('[data-param=\"param.autosaveSec\"]');"
            "return el && (el.matches('input') ? el : el.querySelector('input')).value;") == "30", 10,
            what="autosave default")

    def test_5_dictionary_and_layout(self):
        self.d.go("#/settings?tab=dict")
        self.wait_css("[data-doc=dict-add]", 30)
        self.d.js("document.querySelector('[data-doc=dict-add]').click();")
        self.wait_css("[data-doc=dict-form] #dictType")
        self.set_input("[data-doc=dict-form] #dictType", "自定类型")
        self.set_input("[data-doc=dict-form] #dictKey", "键一")
        self.click_text("保存", ".ant-modal-footer button")
        wait_until(lambda: self.db_rows("SELECT dict_value FROM dict WHERE dict_type='自定类型'") == [("键一",)], 10,
                   what="value saved as key")
        wait_until(lambda: not self.d.js("return !!document.querySelector('[data-doc=dict-form]');"), 10, what="closed")
        self.d.js("document.querySelector('[data-doc=dict-add]').click();")
        self.wait_css("[data-doc=dict-form] #dictType")
        self.set_input("[data-doc=dict-form] #dictType", "自定类型")
        self.set_input("[data-doc=dict-form] #dictKey", "键一")
        self.click_text("保存", ".ant-modal-footer button")
        self.d.wait_text("保存失败：该分类下已存在同名键")
        self.assertTrue(self.d.js("return !!document.querySelector('[data-doc=dict-form]');"))
        self.click_text("取消", ".ant-modal-footer button")

        before = self.db_rows("SELECT key, value FROM setting WHERE key LIKE 'word.%' ORDER BY key")
        self.d.go("#/settings?tab=layout")
        self.wait_css("[data-doc=layout-presets] button", 30)
        self.d.js("document.querySelector('[data-doc=layout-presets] button').click();")
        self.d.go("#/dashboard")
        self.d.go("#/settings?tab=layout")
        self.assertEqual(self.db_rows("SELECT key, value FROM setting WHERE key LIKE 'word.%' ORDER BY key"), before)
        self.wait_css("[data-doc=layout-footer]", 30)
        self.set_input("[data-doc=layout-footer]", "页" * 90)
        wait_until(lambda: self.d.js("return document.querySelector('[data-doc=layout-footer]').value.length;") == 80,
                   10, what="footer cut at 80")
        self.d.js("document.querySelector('[data-doc=layout-save]').click();")
        self.d.wait_text("排版设置已保存")
        rows = self.db_rows("SELECT key, value FROM setting WHERE key LIKE 'word.%'")
        self.assertEqual(len(rows), 17, rows)
        self.assertIn(("word.footerText", "页" * 80), rows)

    def test_6_maintenance_and_log(self):
        folder = tempfile.mkdtemp(prefix="vorla-e2e-kb-")
        note = os.path.join(folder, "施工组织.txt")
        with open(note, "w") as f:
            f.write("本工程采用分段流水施工组织方式，确保工期与质量目标全面实现。" * 8)
        self.ok("kb_add_document", {"filePath": note, "companyId": None})
        self.d.go("#/settings?tab=maintenance")
        self.wait_css("[data-doc=fts-state]", 30)
        self.assertIn("正常", self.d.text_of("[data-doc=fts-state]"))
        self.assertTrue(self.d.js("return document.querySelector('[data-doc=asset-compact]').disabled;"))
        con = self.db()
        try:
            con.execute("DELETE FROM kb_chunk_fts_data WHERE id > 10")
            con.commit()
        finally:
            con.close()
        self.click_text("刷新", "[data-doc=maintenance-card] button")
        wait_until(lambda: "需重建" in (self.d.text_of("[data-doc=fts-state]") or ""), 20, what="unhealthy index")
        self.assertIn("ant-btn-dangerous", self.d.js("return document.querySelector('[data-doc=fts-rebuild]').className;"))
        self.d.js("document.querySelector('[data-doc=fts-rebuild]').click();")
        wait_until(lambda: "正常" in (self.d.text_of("[data-doc=fts-state]") or ""), 20, what="healthy again")
        self.d.go("#/settings?tab=logs")
        self.wait_css("[data-oplog]", 30)
        times = self.d.js("return [...document.querySelectorAll('[data-doc=oplog-time]')].map(e => e.innerText);")
        self.assertTrue(times)
        for t in times:
            self.assertRegex(t, r"^\d\d-\d\d \d\d:\d\d$")

    # libraries
    def test_7_materials_drop_and_tags(self):
        folder = tempfile.mkdtemp(prefix="vorla-e2e-mat-")
        txt = os.path.join(folder, "说明.txt")
        with open(txt, "w") as f:
            f.write("x")
        png = tiny_png(os.path.join(folder, "现场.png"))
        self.create_company("甲建设公司", "91310000X")
        self.d.go("#/company/material")
        self.wait_css("[data-doc=material-new]", 30)
        self.d.js("document.querySelector('[data-doc=material-new]').click();")
        self.wait_css("[data-drop-zone=material-file]")
        # The dialog zooms in: drop once it stands still.
        wait_until(lambda: not self.d.js("return !!document.querySelector('.ant-zoom-enter, .ant-zoom-appear');"), 10,
                   what="dialog settled")
        time.sleep(0.5)
        self.drop_on("[data-drop-zone=material-file]", [txt, png])
        self.d.wait_text("附件只能有一个，已取第一个可用文件")
        wait_until(lambda: self.d.js("return document.querySelector('[data-doc=material-file]').value;"), 10,
                   what="stored path")
        stored = self.d.js("return document.querySelector('[data-doc=material-file]').value;")
        self.assertTrue(os.path.isfile(stored), stored)
        self.assertIn(os.path.join(self.env.app_dir, "materials"), stored)
        self.assertEqual(self.db_rows("SELECT COUNT(*) FROM material"), [(0,)])
        self.set_input("[data-doc=material-title]", "园区案例")
        self.set_input("[data-doc=material-tags-input]", "园区，弱电,,案例 ")
        self.assertFalse(self.d.js("return !!document.querySelector('[data-doc=material-form] #companyId');"))
        self.click_text("保存", ".ant-modal-footer button")
        self.d.wait_text("已新建")
        self.wait_css("[data-material]")
        tags = self.d.js("return [...document.querySelectorAll('[data-doc=material-tags] .ant-tag')].map(t => t.innerText);")
        self.assertEqual(tags, ["园区", "弱电", "案例"])
        self.assertFalse(self.d.js("return !!document.querySelector('[data-doc=material-owner]');"))

    def pick_option(self, select_css, title):
        """Opens an antd select (it opens on mousedown) and chooses the option with this title, until the select
        shows it: on a busy machine a click that lands while the list is still opening can be lost."""
        css = f".ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option[title='{title}']"
        shown = f"{select_css} .ant-select-selection-item[title='{title}']"
        for attempt in range(3):
            self.d.js("document.querySelector(arguments[0]).dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));",
                      select_css + " .ant-select-selector")
            self.wait_css(css)
            self.d.js("document.querySelector(arguments[0]).click();", css)
            try:
                self.wait_css(shown, 5)
                return
            except AssertionError:
                if attempt == 2:
                    raise

    def test_8_practice_import_and_chapters(self):
        folder = tempfile.mkdtemp(prefix="vorla-e2e-practice-")
        body = "本章按照设计图纸和规范要求组织实施，落实到每一道工序。"

        def chapters(lengths):
            out = []
            for title, n in zip(["第一章 施工组织设计", "第二章 质量保证措施", "第三章 安全文明施工"], lengths):
                out.append(title + "\n" + (body * 40)[:n])
            return "\n".join(out) + "\n"

        first = os.path.join(folder, "甲项目技术标.md")
        with open(first, "w") as f:
            f.write(chapters([300, 400, 200]))
        broken = os.path.join(folder, "损坏的标书.docx")
        with open(broken, "wb") as f:
            f.write(b"PK\x03\x04" + b"\x00" * 40)
        third = os.path.join(folder, "乙项目技术标.txt")
        with open(third, "w") as f:
            f.write(chapters([250, 260, 270]))

        self.d.go("#/company/practice")
        self.wait_css("[data-doc=practice-import]", 30)
        self.pick_option("[data-doc=practice-target]", "通用参考（别家标书 / 公开样本）")
        r = self.d.js_async(
            "const done = arguments[arguments.length - 1];"
            "window.__VORLA__.shell('test.queueDialogAnswer', {answer: arguments[0]}).then(v => done({ok: v}), e => done({err: String(e)}));",
            [first, broken, third])
        self.assertIn("ok", r)
        self.d.js("document.querySelector('[data-doc=practice-import]').click();")
        self.d.wait_text("已导入 2 份，请核对每份的章节归类和旧项目信息", 60)
        self.wait_css("[data-doc=practice-errors]")
        self.assertIn("损坏的标书.docx：", self.d.text_of("[data-doc=practice-errors]"))
        self.assertEqual(self.db_rows("SELECT name, company_id FROM practice_doc ORDER BY id"),
                         [("甲项目技术标", None), ("乙项目技术标", None)])

        useful_of_first = ("return [...document.querySelectorAll('[data-doc=practice-table] tbody tr')]"
                           ".find(r => r.innerText.includes('甲项目技术标'))"
                           ".querySelector('[data-doc=practice-useful]').innerText;")
        useful_before = self.d.js(useful_of_first)
        self.click_text("甲项目技术标", "[data-doc=practice-table] a")
        self.wait_css("[data-doc=practice-drawer] [data-section]", 20)
        time.sleep(0.5)
        boxes = self.d.js("return [...document.querySelectorAll('[data-doc=practice-drawer] [data-section]')]"
                          ".map(b => [b.dataset.section, b.innerText, !!b.querySelector('[data-doc=practice-expand]')]);")
        self.assertEqual(len(boxes), 3, boxes)
        self.assertIn("300 字", boxes[0][1])
        self.assertFalse(boxes[0][2], "a 300-character chapter shows whole")
        self.assertTrue(boxes[1][2], "a 400-character chapter offers its full text")
        # Old-project names: a one-character name is dropped by the store, a real one stays.
        e = self.d.find("[data-doc=practice-drawer] .ant-select-selection-search-input")
        self.d.cmd("POST", f"/element/{e}/value", {"text": "甲，滨江花园三期，"})
        stored = lambda: json.loads(self.db_rows("SELECT sensitive FROM practice_doc WHERE name='甲项目技术标'")[0][0])
        wait_until(lambda: "滨江花园三期" in stored(), 20, what="names stored")
        self.assertNotIn("甲", stored())
        shown = lambda: self.d.js(
            "return [...document.querySelectorAll('[data-doc=practice-drawer] .ant-select-selection-item-content')]"
            ".map(t => t.innerText);")
        wait_until(lambda: "滨江花园三期" in shown() and "甲" not in shown(), 10, what="one-character name gone")
        self.pick_option(f"[data-section='{boxes[0][0]}'] .ant-select", "其他（不参考）")
        used, total = (int(x) for x in useful_before.split("/"))
        wait_until(lambda: self.d.js(useful_of_first).replace(" ", "") == f"{used - 1}/{total}", 20,
                   what="useful count lowered")
        self.assertEqual(self.db_rows(f"SELECT category FROM practice_section WHERE id={boxes[0][0]}"), [("other",)])


if __name__ == "__main__":
    unittest.main(verbosity=2)
