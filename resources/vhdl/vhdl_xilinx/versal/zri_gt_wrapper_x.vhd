--------------------------------------------------------------------------------
-- <InstanceName>_gt_wrapper: the Versal transceiver link of the debug IP
-- <InstanceName>, between the core's transceiver interface and the serial
-- pins. Generated from versal/zri_gt_wrapper_x.vhd.
--
-- The transceivers themselves are the block design <InstanceName>_gt_link
-- that generate_gt_link_bd.tcl builds (a transceiver bridge on a quad);
-- this file buffers the reference clock, divides it into the
-- initialisation clock, cuts the core's flat vectors into the bridge's
-- channels and maps the used quad channels onto the serial pins.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity <InstanceName>_gt_wrapper is
   generic (
      g_DEVICE          : string  := <DeviceFamily>;
      g_REFCLK_BUF      : natural := <RefClkDivBuf>;
      g_REFCLK_DIV      : natural := <RefClkDivRatio>;
      g_INITCLK_DIV     : natural := <ClkDivRatio>;
      g_CHANNELS        : natural := <LinkWidth>;
      g_RX_CHANNEL      : natural := <RxChannelPosition>;
      g_TXDIFFCTRL_BITS : natural := <c_TXDIFFCTRL_WIDTH>;
      g_RXDATA_BITS     : natural := <GtRxDataWidth>;
      g_TXDATA_BITS     : natural := <GtDataWidth>
   );
   port (
      gt_reset_in        : in  std_logic;
      gt_reset_rx_in     : in  std_logic;
      gt_reset_tx_in     : in  std_logic;
      gt_rate_sel_in     : in  std_logic_vector(3 downto 0);
      gt_txdata_in       : in  std_logic_vector(g_CHANNELS * g_TXDATA_BITS - 1 downto 0);
      gt_txdiffctrl_in   : in  std_logic_vector(g_CHANNELS * g_TXDIFFCTRL_BITS - 1 downto 0);
      gt_rxpd_in         : in  std_logic_vector(2 * g_CHANNELS - 1 downto 0);
      gt_rxpolarity_in   : in  std_logic_vector(g_CHANNELS - 1 downto 0);
      gt_initclk_out     : out std_logic;
      gt_txusrclk_out    : out std_logic;
      gt_txresetdone_out : out std_logic;
      gt_rxusrclk_out    : out std_logic;
      gt_rxresetdone_out : out std_logic;
      gt_rxdata_out      : out std_logic_vector(g_RXDATA_BITS - 1 downto 0);
      gtrefclk_in_p      : in  std_logic;
      gtrefclk_in_n      : in  std_logic;
      gtrefclko_out      : out std_logic;
      gtrefclkodiv2_out  : out std_logic;
      gtrefclkbuf_out    : out std_logic;
      gttxp_out          : out std_logic_vector(g_CHANNELS - 1 downto 0);
      gttxn_out          : out std_logic_vector(g_CHANNELS - 1 downto 0);
      gtrxp_in           : in  std_logic;
      gtrxn_in           : in  std_logic
   );
   attribute mark_debug : string;
   attribute mark_debug of gt_reset_in, gt_reset_rx_in, gt_reset_tx_in, gt_rate_sel_in, gt_txdata_in,
                           gt_txdiffctrl_in, gt_rxpd_in, gt_rxpolarity_in, gt_txresetdone_out,
                           gt_rxresetdone_out, gt_rxdata_out : signal is "true";
end entity <InstanceName>_gt_wrapper;

architecture rtl of <InstanceName>_gt_wrapper is
   constant c_INIT_DIV     : std_logic_vector(2 downto 0) := std_logic_vector(to_unsigned(g_INITCLK_DIV - 1, 3));
   constant c_REFCLK_DIV   : integer := g_REFCLK_DIV - 1;
   constant c_GT_INTF_BITS : natural := <GtInterfaceBits>;

   type t_bridge_data is array (0 to 3) of std_logic_vector(c_GT_INTF_BITS - 1 downto 0);
   type t_bridge_swing is array (0 to 3) of std_logic_vector(4 downto 0);
   type t_bridge_pd is array (0 to 3) of std_logic_vector(1 downto 0);

   -- The reference clock buffer and the clock buffers of the device.
   component <IBUFDS_TYPE>
      generic (
         REFCLK_HROW_CK_SEL : integer := 0
      );
      port (
         O     : out std_ulogic;
         ODIV2 : out std_ulogic;
         CEB   : in  std_ulogic;
         I     : in  std_ulogic;
         IB    : in  std_ulogic
      );
   end component;

   component BUFG_GT
      generic (
         SIM_DEVICE : string := "VERSAL_PRIME"
      );
      port (
         O       : out std_ulogic;
         CE      : in  std_ulogic;
         CEMASK  : in  std_ulogic;
         CLR     : in  std_ulogic;
         CLRMASK : in  std_ulogic;
         DIV     : in  std_logic_vector(2 downto 0);
         I       : in  std_ulogic
      );
   end component;

   -- The wrapper of the block design of generate_gt_link_bd.tcl: one set of
   -- ports per used channel.
   component <InstanceName>_gt_link_wrapper
      port (
         -- <with_channel_0>
         ch0_rxdata_ext                  : out std_logic_vector(c_GT_INTF_BITS - 1 downto 0);
         ch0_txdata_ext                  : in  std_logic_vector(c_GT_INTF_BITS - 1 downto 0);
         ch0_txdiffctrl_ext              : in  std_logic_vector(4 downto 0);
         ch0_rxpd_ext                    : in  std_logic_vector(1 downto 0);
         ch0_rxpolarity_ext              : in  std_logic;
         -- </with_channel_0>
         -- <with_channel_1>
         ch1_rxdata_ext                  : out std_logic_vector(c_GT_INTF_BITS - 1 downto 0);
         ch1_txdata_ext                  : in  std_logic_vector(c_GT_INTF_BITS - 1 downto 0);
         ch1_txdiffctrl_ext              : in  std_logic_vector(4 downto 0);
         ch1_rxpd_ext                    : in  std_logic_vector(1 downto 0);
         ch1_rxpolarity_ext              : in  std_logic;
         -- </with_channel_1>
         -- <with_channel_2>
         ch2_rxdata_ext                  : out std_logic_vector(c_GT_INTF_BITS - 1 downto 0);
         ch2_txdata_ext                  : in  std_logic_vector(c_GT_INTF_BITS - 1 downto 0);
         ch2_txdiffctrl_ext              : in  std_logic_vector(4 downto 0);
         ch2_rxpd_ext                    : in  std_logic_vector(1 downto 0);
         ch2_rxpolarity_ext              : in  std_logic;
         -- </with_channel_2>
         -- <with_channel_3>
         ch3_rxdata_ext                  : out std_logic_vector(c_GT_INTF_BITS - 1 downto 0);
         ch3_txdata_ext                  : in  std_logic_vector(c_GT_INTF_BITS - 1 downto 0);
         ch3_txdiffctrl_ext              : in  std_logic_vector(4 downto 0);
         ch3_rxpd_ext                    : in  std_logic_vector(1 downto 0);
         ch3_rxpolarity_ext              : in  std_logic;
         -- </with_channel_3>
         GT_Serial_grx_n                 : in  std_logic_vector(3 downto 0);
         GT_Serial_grx_p                 : in  std_logic_vector(3 downto 0);
         GT_Serial_gtx_n                 : out std_logic_vector(3 downto 0);
         GT_Serial_gtx_p                 : out std_logic_vector(3 downto 0);
         GT_REFCLK0                      : in  std_logic;
         apb3clk_gt_bridge_ip_0          : in  std_logic;
         apb3clk_quad                    : in  std_logic;
         gt_reset_gt_bridge_ip_0         : in  std_logic;
         rate_sel_gt_bridge_ip_0         : in  std_logic_vector(3 downto 0);
         reset_rx_datapath_in            : in  std_logic;
         reset_rx_pll_and_datapath_in    : in  std_logic;
         reset_tx_datapath_in            : in  std_logic;
         reset_tx_pll_and_datapath_in    : in  std_logic;
         link_status_gt_bridge_ip_0      : out std_logic;
         lcpll_lock_gt_bridge_ip_0       : out std_logic;
         rpll_lock_gt_bridge_ip_0        : out std_logic;
         rx_resetdone_out_gt_bridge_ip_0 : out std_logic;
         rxusrclk_gt_bridge_ip_0         : out std_logic;
         tx_resetdone_out_gt_bridge_ip_0 : out std_logic;
         txusrclk_gt_bridge_ip_0         : out std_logic
      );
   end component;

   signal refclk          : std_logic;
   signal refclk_div2     : std_logic;
   signal initclk         : std_logic;
   signal GT_Serial_grx_p : std_logic_vector(3 downto 0) := (others => '0');
   signal GT_Serial_grx_n : std_logic_vector(3 downto 0) := (others => '0');
   signal GT_Serial_gtx_p : std_logic_vector(3 downto 0);
   signal GT_Serial_gtx_n : std_logic_vector(3 downto 0);
   signal ch_txdata       : t_bridge_data  := (others => (others => '0'));
   signal ch_rxdata       : t_bridge_data  := (others => (others => '0'));
   signal ch_txdiffctrl   : t_bridge_swing := (others => (others => '0'));
   signal ch_rxpd         : t_bridge_pd    := (others => (others => '0'));
   signal ch_rxpolarity   : std_logic_vector(3 downto 0) := (others => '0');
begin

   i_refclk_buf : <IBUFDS_TYPE>
      generic map (
         REFCLK_HROW_CK_SEL => c_REFCLK_DIV
      )
      port map (
         O     => refclk,
         ODIV2 => refclk_div2,
         CEB   => '0',
         I     => gtrefclk_in_p,
         IB    => gtrefclk_in_n
      );

   gtrefclko_out     <= refclk;
   gtrefclkodiv2_out <= refclk_div2;

   gen_refclk_buf : if g_REFCLK_BUF = 1 generate
      i_refclk_bufg : BUFG_GT
         generic map (
            SIM_DEVICE => g_DEVICE
         )
         port map (
            O       => gtrefclkbuf_out,
            CE      => '1',
            CEMASK  => '0',
            CLR     => '0',
            CLRMASK => '0',
            DIV     => "000",
            I       => refclk_div2
         );
   end generate;

   gen_no_refclk_buf : if g_REFCLK_BUF /= 1 generate
      gtrefclkbuf_out <= '0';
   end generate;

   i_initclk_bufg : BUFG_GT
      generic map (
         SIM_DEVICE => g_DEVICE
      )
      port map (
         O       => initclk,
         CE      => '1',
         CEMASK  => '0',
         CLR     => '0',
         CLRMASK => '0',
         DIV     => c_INIT_DIV,
         I       => refclk_div2
      );

   gt_initclk_out <= initclk;

   -- The core's flat vectors, one slice per used channel: transmit data
   -- padded with zeros up to the bridge width, receive data from the low
   -- bits of the receiving channel.
   gen_channels : for i in 0 to g_CHANNELS - 1 generate
      ch_txdata(i)(g_TXDATA_BITS - 1 downto 0) <= gt_txdata_in((i + 1) * g_TXDATA_BITS - 1 downto i * g_TXDATA_BITS);
      ch_txdiffctrl(i)(g_TXDIFFCTRL_BITS - 1 downto 0) <=
         gt_txdiffctrl_in((i + 1) * g_TXDIFFCTRL_BITS - 1 downto i * g_TXDIFFCTRL_BITS);
      ch_rxpd(i)       <= gt_rxpd_in(2 * i + 1 downto 2 * i);
      ch_rxpolarity(i) <= gt_rxpolarity_in(i);
   end generate;

   gt_rxdata_out <= ch_rxdata(g_RX_CHANNEL)(g_RXDATA_BITS - 1 downto 0);

   i_gt_link : <InstanceName>_gt_link_wrapper
      port map (
         -- <with_channel_0>
         ch0_rxdata_ext                  => ch_rxdata(0),
         ch0_txdata_ext                  => ch_txdata(0),
         ch0_txdiffctrl_ext              => ch_txdiffctrl(0),
         ch0_rxpd_ext                    => ch_rxpd(0),
         ch0_rxpolarity_ext              => ch_rxpolarity(0),
         -- </with_channel_0>
         -- <with_channel_1>
         ch1_rxdata_ext                  => ch_rxdata(1),
         ch1_txdata_ext                  => ch_txdata(1),
         ch1_txdiffctrl_ext              => ch_txdiffctrl(1),
         ch1_rxpd_ext                    => ch_rxpd(1),
         ch1_rxpolarity_ext              => ch_rxpolarity(1),
         -- </with_channel_1>
         -- <with_channel_2>
         ch2_rxdata_ext                  => ch_rxdata(2),
         ch2_txdata_ext                  => ch_txdata(2),
         ch2_txdiffctrl_ext              => ch_txdiffctrl(2),
         ch2_rxpd_ext                    => ch_rxpd(2),
         ch2_rxpolarity_ext              => ch_rxpolarity(2),
         -- </with_channel_2>
         -- <with_channel_3>
         ch3_rxdata_ext                  => ch_rxdata(3),
         ch3_txdata_ext                  => ch_txdata(3),
         ch3_txdiffctrl_ext              => ch_txdiffctrl(3),
         ch3_rxpd_ext                    => ch_rxpd(3),
         ch3_rxpolarity_ext              => ch_rxpolarity(3),
         -- </with_channel_3>
         GT_Serial_grx_n                 => GT_Serial_grx_n,
         GT_Serial_grx_p                 => GT_Serial_grx_p,
         GT_Serial_gtx_n                 => GT_Serial_gtx_n,
         GT_Serial_gtx_p                 => GT_Serial_gtx_p,
         GT_REFCLK0                      => refclk,
         apb3clk_gt_bridge_ip_0          => initclk,
         apb3clk_quad                    => initclk,
         gt_reset_gt_bridge_ip_0         => gt_reset_in,
         rate_sel_gt_bridge_ip_0         => gt_rate_sel_in,
         reset_rx_datapath_in            => '0',
         reset_rx_pll_and_datapath_in    => gt_reset_rx_in,
         reset_tx_datapath_in            => '0',
         reset_tx_pll_and_datapath_in    => gt_reset_tx_in,
         link_status_gt_bridge_ip_0      => open,
         lcpll_lock_gt_bridge_ip_0       => open,
         rpll_lock_gt_bridge_ip_0        => open,
         rx_resetdone_out_gt_bridge_ip_0 => gt_rxresetdone_out,
         rxusrclk_gt_bridge_ip_0         => gt_rxusrclk_out,
         tx_resetdone_out_gt_bridge_ip_0 => gt_txresetdone_out,
         txusrclk_gt_bridge_ip_0         => gt_txusrclk_out
      );

   -- The used quad channels on the serial pins.
<TransceiverChannelMapping>

end architecture rtl;
