import { Placeholder } from "../frame/Placeholder";

export default function UploadPage() {
  return <Placeholder title="招标文件上传" />;
}
