export { default } from "./company/CompanyProfile";
