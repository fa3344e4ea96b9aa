import { ArrowRightOutlined } from "@ant-design/icons";
import { Alert, Button } from "antd";
import type { ReactNode } from "react";
import { useNavigate } from "react-router-dom";

const MODEL_KEYWORDS = ["系统设置", "api key", "api_key", "模型名", "模型服务地址", "base_url", "嵌入模型", "未配置"];

/** Whether a refusal text points at missing model settings. */
export function mentionsModelConfig(...texts: Array<string | undefined | null>): boolean {
  return texts.some((t) => !!t && MODEL_KEYWORDS.some((k) => t.toLowerCase().includes(k)));
}

export interface ErrorAlertProps {
  message?: string | null;
  description?: ReactNode;
  onClose?: () => void;
  className?: string;
  type?: "error" | "warning" | "info" | "success";
  title?: ReactNode;
}

export function ErrorAlert({ message, description, onClose, className, type = "error", title }: ErrorAlertProps) {
  const navigate = useNavigate();
  if (!message) return null;
  const desc = description ?? (title ? message : undefined);
  const offer = mentionsModelConfig(message, typeof description === "string" ? description : undefined);
  return (
    <Alert
      className={className}
      type={type}
      showIcon
      closable={!!onClose}
      onClose={onClose}
      message={title ?? message}
      description={desc}
      action={
        offer ? (
          <Button size="small" type="primary" ghost icon={<ArrowRightOutlined />} onClick={() => navigate("/settings?tab=model")}>
            去配置
          </Button>
        ) : undefined
      }
    />
  );
}
