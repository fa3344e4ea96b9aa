// When the workstation goes on the network, what it sends, and the switch
// for staff names.
import { Alert, App, Card, Space, Switch, Tag, Tooltip, Typography } from "antd";
import { useEffect, useState, type ReactNode } from "react";
import { systemApi } from "../../api";
import { useMounted } from "../../useMounted";
import { STAFF_NAMES_KEY, staffNamesAllowed } from "./localLogic";

const { Text } = Typography;

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div style={{ display: "flex", gap: 12, padding: "6px 0" }}>
      <span style={{ width: "4rem", flex: "none", color: "#8c8c8c" }}>{label}</span>
      <div style={{ flex: 1, minWidth: 0 }}>{children}</div>
    </div>
  );
}

export function NetworkSection() {
  const { message } = App.useApp();
  const mounted = useMounted();
  const [names, setNames] = useState(true);
  // The switch appears once the stored value is known, so it never shows the default first.
  const [loaded, setLoaded] = useState(false);

  useEffect(() => {
    (systemApi.settingGet(STAFF_NAMES_KEY) as Promise<unknown>).then(
      (v) => {
        if (!mounted.current) return;
        setNames(staffNamesAllowed(v));
        setLoaded(true);
      },
      () => mounted.current && setLoaded(true),
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const change = async (on: boolean) => {
    const before = names;
    setNames(on);
    try {
      await systemApi.settingSet(STAFF_NAMES_KEY, on ? "1" : "0");
      message.success(on ? "写标书时会把人员姓名交给 AI" : "写标书时不再把人员姓名交给 AI，组织机构等章节的姓名会留空待填");
    } catch (e) {
      if (mounted.current) setNames(before);
      message.error(`保存失败：${e instanceof Error ? e.message : String(e)}`);
    }
  };

  return (
    <Card size="small" title="网络访问说明" data-doc="network-card">
      <Alert
        type="info"
        showIcon
        style={{ marginBottom: 12 }}
        message="业务数据存在本机，但这个应用不是完全离线的"
        description={
          <div data-doc="network-note">
            招标项目、标书正文、企业资质、知识库、素材、操作日志全部保存在本机数据库文件里，我们的服务器上没有它们的副本。
            下面三种情况会联网：一是 AI 调用，发往您自己配置的模型服务；二是检查新版本，程序启动 5 秒后查一次、之后每 6
            小时查一次，只向更新源读取版本说明；三是下载本机文字识别组件，只在您亲自点下载时才会进行。除此之外，应用不会主动连接任何网络地址。
          </div>
        }
      />
      <Card
        size="small"
        type="inner"
        style={{ marginBottom: 12 }}
        title={
          <Space>
            AI 调用<Tag color="blue">连接您自己配置的模型服务商</Tag>
          </Space>
        }
      >
        <Row label="什么时候">
          解析招标文件、生成标书正文、选中文字后扩写/缩写/重写、生成合规优化建议、知识库建索引与语义检索、识别营业执照。
        </Row>
        <Row label="发送什么">
          <Text strong>招标文件正文、标书正文片段、知识库段落、您上传的营业执照图片</Text>
          ，以及写标书时用到的企业资料：资质证书名称、业绩、财务指标、<Text strong>人员的岗位、证书类别</Text>
          {names && <Text strong>和姓名</Text>}，随请求发往您在「AI 模型」里填写的接口地址。
        </Row>
        <Row label="不发送">
          <Text strong>
            人员的身份证号、社保号与缴费明细、合同内容，以及身份证、毕业证、社保证明等证件扫描件 —— 无论下面的开关如何都不发送。
          </Text>
        </Row>
        <Row label="人员姓名">
          <Space align="start">
            {loaded && <Switch size="small" checked={names} onChange={change} data-doc="staff-names" />}
            <span data-doc="staff-names-text">
              {names
                ? "允许：组织机构、人员配备等章节能写出「项目经理 某某（二级建造师）」。姓名本来就要印在标书上交给招标方。"
                : "不允许：这些章节里的姓名写成占位符，导出前需要手工补。"}
            </span>
          </Space>
        </Row>
        <Row label="发到哪">
          请求发往哪里，完全由您在「AI 模型」里填写的接口地址（Base URL）决定，可以是任一家模型服务商，也可以是本机或内网自建的模型服务。
          <Text strong>这些请求由本机直接发出，不经过我们的服务器</Text>，我们既看不到内容，也拿不到您的 API Key。
        </Row>
        <Row label="不配置时">不填 API Key 则所有 AI 功能不可用，但上传、查看原文、编辑、导出 Word 等本机功能照常。</Row>
      </Card>
      <Alert
        type="warning"
        showIcon
        style={{ marginBottom: 12 }}
        message="关于「加密」的准确说法"
        description={
          <Text style={{ fontSize: 12 }}>
            本机数据库<Text strong>整体没有加密</Text>
            。单独做了加密的只有几项：您的模型 API Key 与代理地址（可能含口令），以及企业人员的身份证号 —— 它们
            <Tooltip title="按字段用 AES-256-GCM 加密；密钥由与本机安装绑定的信息和一把随机主密钥共同得出，主密钥存放在系统凭据库里。因此把硬盘拆到别处读取也解不开，换机迁移需要「加密恢复码」。">
              <span style={{ borderBottom: "1px dotted" }}>单独加密</span>
            </Tooltip>
            后入库，换台机器解不开（迁移见「数据与备份 · 加密恢复码」）。<Text strong>数据库文件本身仍是明文</Text>
            ，别把它直接拷出去； 要带走或发人，请走「数据与备份」的<Text strong>加密备份</Text>
            （勾上「加密备份」并设口令）， 或「资产协同」的资产包并设置协作口令 —— 这两条出口都会整份口令加密。
          </Text>
        }
      />
      <Text type="secondary" style={{ fontSize: 12 }}>
        本应用不上报使用统计、不做崩溃回传、不加载任何远程字体或脚本；界面字体全部使用您系统自带的字体。
      </Text>
    </Card>
  );
}
