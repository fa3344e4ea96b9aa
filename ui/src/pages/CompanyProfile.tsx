import { Placeholder } from "../frame/Placeholder";

export default function CompanyProfile() {
  return <Placeholder title="企业信息库" />;
}
