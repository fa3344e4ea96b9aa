"""Project packages on the projects page (sealed share, import with passphrase
and the merge dialog) and the settings page's data and backup section (sealed
backup, staged restore applied by the next start), in the real window."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import WindowTest, wait_until  # noqa: E402

PASS = "协作口令-e2e-2026"
NAME = "包测试项目"


class PackagePages(WindowTest, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.out = tempfile.mkdtemp(prefix="vorla-e2e-pkg-")
        cls.d.wait_frame(60, what="the frame")

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.out, ignore_errors=True)

    # helpers
    def click_text(self, text, css="button"):
        super().click_text(text, css, timeout=15)

    def toast_has(self, text):
        return text in (self.d.js("return [...document.querySelectorAll('.ant-message')].map(e => e.innerText).join('\\n');") or "")

    def wait_toast(self, text, timeout=30):
        wait_until(lambda: self.toast_has(text), timeout, what=f"toast {text}")

    def open_import_menu(self):
        # The header drop-down opens on hover.
        self.d.js("const b = [...document.querySelectorAll('button')].find(e => e.innerText.replace(/\\s+/g, '') === '更多');"
                  "b.dispatchEvent(new MouseEvent('mouseover', {bubbles: true}));")
        self.click_text("导入同事导出的项目包（.vorlaproj）", ".ant-dropdown-menu-item")

    # the road
    def test_1_sealed_share(self):
        self.d.go("#/tender/projects")
        self.d.wait_text("三步开始")
        self.click_text("新建项目")
        self.d.wait_text("新建招标项目")
        self.set_input("#name", NAME)
        self.click_text("保存", ".ant-modal-footer button")
        self.d.wait_text("接下来上传招标文件")
        self.click_text("稍后再说", ".ant-modal-confirm-btns button")
        wait_until(lambda: NAME in (self.d.text_of(".ant-table-tbody") or ""), 20, what="the new project")
        self.click_text("更多", ".ant-table-tbody a")
        self.click_text("打包分享（项目包）", ".ant-dropdown-menu-item")
        self.d.wait_text(f"打包分享「{NAME}」")
        # Seven characters inside blanks are refused before any dialog.
        self.set_input("input[placeholder='协作口令，至少 8 位']", "  1234567  ")
        self.click_text("选择保存位置并导出", ".ant-modal-footer button")
        self.wait_toast("协作口令至少 8 位；或关闭「加密项目包」后再导出")
        self.assertNotIn("记牢这个口令", self.d.body_text())
        self.set_input("input[placeholder='协作口令，至少 8 位']", PASS)
        target = os.path.join(self.out, "shared.vorlaproj")
        self.queue_dialog(target)
        self.click_text("选择保存位置并导出", ".ant-modal-footer button")
        self.d.wait_text("记牢这个口令")
        self.click_text("我记牢了，继续导出", ".ant-modal-confirm-btns button")
        self.wait_toast("已用口令加密）")
        self.assertTrue(self.toast_has("个附件，已用口令加密）"))
        self.assertTrue(os.path.isfile(target))
        self.assertTrue(self.ok("pkg_inspect", {"pkgPath": target, "passphrase": ""})["needsPassphrase"])
        inspected = self.ok("pkg_inspect", {"pkgPath": target, "passphrase": PASS})
        self.assertEqual(inspected["projectName"], NAME)
        self.assertTrue(inspected["conflict"])

    def test_2_import_with_passphrase_and_merge(self):
        target = os.path.join(self.out, "shared.vorlaproj")
        self.d.go("#/tender/projects")
        self.d.wait_text(NAME)
        # A wrong passphrase is refused by the inspection and changes nothing.
        self.queue_dialog(target)
        self.open_import_menu()
        self.d.wait_text("这是一份加密项目包")
        self.set_input(".ant-modal-confirm input[placeholder='协作口令']", "wrong-passphrase")
        self.click_text("继续", ".ant-modal-confirm-btns button")
        self.wait_toast("读取包失败：")
        self.assertNotIn("项目已存在，如何合并？", self.d.body_text())
        # The right one leads to the merge dialog; a copy keeps both.
        self.queue_dialog(target)
        self.open_import_menu()
        self.d.wait_text("这是一份加密项目包")
        self.set_input(".ant-modal-confirm input[placeholder='协作口令']", PASS)
        self.click_text("继续", ".ant-modal-confirm-btns button")
        self.d.wait_text("项目已存在，如何合并？")
        self.d.wait_text(f"本地已存在同一项目「{NAME}」")
        self.click_text("另存为副本（两份都保留）", ".ant-modal button")
        self.wait_toast(f"已作为副本导入：{NAME}")
        self.d.wait_text("全部 2")
        projects = self.ok("tender_list_projects")
        self.assertEqual(len(projects), 2)
        self.assertTrue(all(NAME in p["name"] for p in projects), projects)
        # Keeping one's own imports nothing.
        self.queue_dialog(target)
        self.open_import_menu()
        self.d.wait_text("这是一份加密项目包")
        self.set_input(".ant-modal-confirm input[placeholder='协作口令']", PASS)
        self.click_text("继续", ".ant-modal-confirm-btns button")
        self.d.wait_text("项目已存在，如何合并？")
        self.click_text("保留我的（不导入）", ".ant-modal button")
        self.wait_toast(f"已跳过（保留本地）：{NAME}")
        self.assertEqual(len(self.ok("tender_list_projects")), 2)

    def test_3_sealed_backup_and_staged_restore(self):
        self.d.go("#/settings?tab=backup")
        wait_until(lambda: "vorla.db" in (self.d.text_of("[data-doc=backup-card]") or ""), 20, what="database path")
        self.set_input("[data-doc=backup-card] input[placeholder='备份口令，至少 8 位']", " " * 8)
        self.click_text("导出整库备份", "[data-doc=backup-export]")
        self.wait_toast("备份口令至少 8 位；或关闭「加密备份」后再导出")
        self.set_input("[data-doc=backup-card] input[placeholder='备份口令，至少 8 位']", "backup-pass-e2e")
        target = os.path.join(self.out, "backup.db")
        self.queue_dialog(target)
        self.click_text("导出整库备份", "[data-doc=backup-export]")
        self.d.wait_text("记牢这个口令")
        self.click_text("我记牢了，继续导出", ".ant-modal-confirm-btns button")
        self.wait_toast(f"备份已导出：{target}")
        wait_until(lambda: "已用你设置的口令加密" in (self.d.text_of("[data-doc=backup-card]") or ""), 10, what="exported note")
        self.assertTrue(self.ok("backup_is_sealed", {"srcPath": target}))
        # The live data changes after the backup; the restore brings back the copy.
        self.create_project("备份之后", company=None, window=True, category="服务", status="进行中")
        self.assertEqual(len(self.ok("tender_list_projects")), 3)
        self.queue_dialog(target)
        self.click_text("从备份恢复", "[data-doc=backup-restore]")
        self.d.wait_text("这是一份加密备份")
        self.set_input(".ant-modal-confirm input[placeholder='备份口令']", "backup-pass-e2e")
        self.click_text("继续", ".ant-modal-confirm-btns button")
        self.d.wait_text("从备份恢复数据？")
        self.click_text("确认恢复", ".ant-modal-confirm-btns button")
        self.d.wait_text("已暂存恢复")
        self.d.wait_text("已暂存待恢复备份")
        self.assertTrue(self.ok("backup_has_pending"))
        # The next start swaps the staged copy in.
        self.d.stop()
        self.d.start()
        self.d.wait_frame(60, what="the frame after restart")
        self.assertFalse(self.ok("backup_has_pending"))
        names = [p["name"] for p in self.ok("tender_list_projects")]
        self.assertEqual(len(names), 2)
        self.assertNotIn("备份之后", names)
        self.d.go("#/settings?tab=backup")
        wait_until(lambda: "vorla.db" in (self.d.text_of("[data-doc=backup-card]") or ""), 20, what="database path")
        self.assertNotIn("已暂存待恢复备份", self.d.body_text())

    def test_4_asset_package_export_and_import(self):
        self.create_company("协同测试公司", window=True, establishedAt="")
        self.d.go("#/settings?tab=collab")
        self.d.wait_text("企业库 / 知识库 / 素材库跨机共享")
        target = os.path.join(self.out, "assets.vorlaasset")
        self.queue_dialog(target)
        self.click_text("导出资产包", "[data-doc=collab-export]")
        self.d.wait_text("设置协作口令")
        # One Chinese character is one character: refused, the dialog stays.
        self.set_input(".ant-modal input[placeholder='协作口令（留空 = 整包明文；设置则至少 8 位）']", "一二三四五六七")
        self.click_text("导出", ".ant-modal-footer button")
        self.wait_toast("协作口令至少 8 位，建议用一句好记的短语")
        self.assertIn("设置协作口令", self.d.body_text())
        self.set_input(".ant-modal input[placeholder='协作口令（留空 = 整包明文；设置则至少 8 位）']", "一二三四五六七八")
        self.click_text("导出", ".ant-modal-footer button")
        self.wait_toast("资产包已导出（")
        self.assertTrue(os.path.isfile(target))
        # Imported back here, everything is already present.
        self.queue_dialog(target)
        self.click_text("导入资产包", "[data-doc=collab-import]")
        self.d.wait_text("输入协作口令")
        self.set_input(".ant-modal input[placeholder='协作口令（未加密的包可留空）']", "一二三四五六七八")
        self.click_text("导入", ".ant-modal-footer button")
        self.wait_toast("已导入 0 条，跳过")
        self.assertTrue(self.toast_has("条（已存在）"))
        # The closing dialog stays in the page for its animation: its text and buttons are not the next one's.
        wait_until(lambda: not self.d.js("return [...document.querySelectorAll('.ant-modal-wrap')].some(w => getComputedStyle(w).display !== 'none');"),
                   10, what="the dialog closed")
        # Without the passphrase the back end's text reaches the user.
        self.queue_dialog(target)
        self.click_text("导入资产包", "[data-doc=collab-import]")
        self.d.wait_text("输入协作口令")
        self.click_text("导入", ".ant-modal-footer button")
        self.wait_toast("导入失败：该资产包已用协作口令加密，请提供导出方给你的口令后再导入")


if __name__ == "__main__":
    unittest.main(verbosity=2)
